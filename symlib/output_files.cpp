/*
 * Puts the outcome of each file operation into an OutputResult, pairing the file concerned with a
 * worded reason. Pictures and plain bytes take the same two routes: staged in a batch that
 * commitOutputs puts in place, or written at once by writeOutput and writePictureFile.
 */
#include "symlib/output_files.h"

namespace symlib {

namespace {

// Success leaves both strings empty. For an error failureText never returns an empty text, so ok()
// is false even when the reason itself is empty.
OutputResult resultOf(const std::string& file, const FileResult& result) {
    return result.error == FileError::None ? OutputResult{}
                                           : OutputResult{file, failureText(result)};
}

// The picture's bytes, encoded straight into the file the writer made.
ByteSource pngOf(const platform::Framebuffer& fb, int bkcolor) {
    // The framebuffer is captured by reference and encoded only when the source is called, so it
    // must outlive the returned source. An empty string from the source means success.
    return [&fb, bkcolor](const ByteSink& sink) {
        std::string error;
        return platform::writePng(fb, bkcolor, sink, &error) ? std::string() : error;
    };
}

} // namespace

std::string failureText(const FileResult& result) {
    switch (result.error) {
    case FileError::None:
        return {};
    case FileError::Create:
        return "cannot create: " + result.reason;
    case FileError::Busy:
        // The reason leads here, without a "cannot ..." before it, because the message ends in
        // advice to retry.
        return result.reason + "; try again when it is done";
    default:
        return "cannot write: " + result.reason;
    }
}

OutputResult stagePicture(FileBatch& batch, const std::string& path,
                          const platform::Framebuffer& fb, int bkcolor) {
    return resultOf(path, stageFile(batch, path, pngOf(fb, bkcolor)));
}

OutputResult stageOutput(FileBatch& batch, const std::string& path,
                         std::span<const std::uint8_t> bytes) {
    return resultOf(path, stageFile(batch, path, bytes));
}

OutputResult beginOutputs(FileBatch& batch) {
    // A failure here is reported against the batch's directory, since no single output is
    // concerned.
    return resultOf(batch.directory, beginBatch(batch));
}

OutputResult commitOutputs(FileBatch& batch) {
    // Receives from commitBatch the name to report; resultOf drops it on success.
    std::string file;
    const FileResult result = commitBatch(batch, &file);
    return resultOf(file, result);
}

OutputResult writeOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
    return resultOf(path, writeFileAtomically(path, bytes));
}

OutputResult writePictureFile(const std::string& path, const platform::Framebuffer& fb,
                              int bkcolor) {
    return resultOf(path, writeFileAtomically(path, pngOf(fb, bkcolor)));
}

} // namespace symlib
