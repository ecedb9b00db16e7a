/*
 * Turns the results of the file writer into a file name and a readable reason, the form in which
 * commands report failures. Files go out in one of two ways: singly through writeOutput or
 * writePictureFile, or in a batch that is begun, staged into and then committed. Pictures take the
 * same PNG encoder either way. Since success is told by an empty reason, each path runs through
 * one conversion that leaves it empty only when the writer succeeded.
 */
#include "symlib/commands/output_files.h"
#include "platform/encode/png.h"
#include "platform/language/translations.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace symlib {

namespace {

// On success the file name is dropped too, so a result that is ok() names no file.
OutputResult resultOf(const std::string& file, const FileResult& result) {
    return result.ok() ? OutputResult{} : OutputResult{file, failureText(result)};
}

// The picture's bytes, encoded straight into the file the writer made.
ByteSource pngOf(const platform::Framebuffer& fb, int bkcolor) {
    // `fb` is held by reference, so the source must not run after the framebuffer is gone;
    // `bkcolor` is copied. The returned text follows the same rule as OutputResult: empty means
    // success.
    return [&fb, bkcolor](const ByteSink& sink) {
        std::string error;
        return platform::writePng(fb, bkcolor, sink, &error) ? std::string() : error;
    };
}

} // namespace

std::string failureText(const FileResult& result) {
    // Busy puts the reason first, as the advice to try again follows it. The default takes every
    // other kind of error as a failed write.
    switch (result.error) {
    case FileError::None:
        return {};
    case FileError::Create:
        return _("cannot create: ") + result.reason;
    case FileError::Busy:
        return result.reason + _("; try again when it is done");
    default:
        return _("cannot write: ") + result.reason;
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

OutputResult stageOutput(FileBatch& batch, const std::string& path, const ByteSource& source) {
    return resultOf(path, stageFile(batch, path, source));
}

OutputResult beginOutputs(FileBatch& batch) {
    // No single file is at fault yet, so a failure names the folder.
    return resultOf(batch.directory(), beginBatch(batch));
}

namespace {

// Where `path` leads when it is a symbolic link to nothing (quoted as the link holds it);
// "" otherwise.
std::string danglingLinkTarget(const std::string& path) {
    // symlink_status looks at the link itself, while exists follows it. `error` is read after
    // exists, to tell a missing target from one that could not be examined, such as a loop of
    // links; that case returns "" and is left to the later steps.
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) ||
        std::filesystem::exists(path, error) || error.value() != 0)
        return {};
    std::string quoted(1, '\'');
    quoted += std::filesystem::read_symlink(path, error).string();
    quoted += '\'';
    return quoted;
}

} // namespace

OutputResult beginOutputFolder(FileBatch& batch) {
    const std::string& folder = batch.directory();
    // No name is no folder, as the system's mkdir says of it (never the current one).
    if (folder.empty())
        return {folder, _("cannot create the directory: ") + std::string(std::strerror(ENOENT))};
    if (const std::string dangling = danglingLinkTarget(folder); !dangling.empty())
        return {folder, _("cannot create the directory: it is a symbolic link to ") + dangling +
                            _(", which does not exist")};
    // Before any folder is made, not to make them where a planted link leads.
    if (const FileResult allowed = mayWriteThrough(folder); !allowed.ok())
        return {folder, _("cannot create the directory: ") + allowed.reason};
    std::error_code failure;
    // Makes missing parents as well: for "a/b" both "a" and "b". The returned bool is also false
    // when the folder already exists, so only the error code tells failure.
    std::filesystem::create_directories(folder, failure);
    if (failure)
        return {folder, _("cannot create the directory: ") + failure.message()};
    // Last, since the batch is opened in a folder that has to exist by now.
    return beginOutputs(batch);
}

OutputResult refuseNoFileName(const std::string& path) {
    // Judged by the text alone, without looking at the disk: "out/" gives an empty name and "a/.."
    // gives "..", both refused, while "out" passes even if it is a directory.
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.empty() || name == "." || name == "..")
        return {path, "cannot create: " + std::string(std::strerror(EISDIR))};
    return {};
}

OutputResult commitOutputs(FileBatch& batch) {
    // Handed to commitBatch to receive the name of the file a failure concerns, as the batch may
    // hold many.
    std::string file;
    const FileResult result = commitBatch(batch, &file);
    return resultOf(file, result);
}

OutputResult writeOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
    return resultOf(path, writeFileAtomically(path, bytes));
}

OutputResult writeOutput(const std::string& path, const ByteSource& source) {
    return resultOf(path, writeFileAtomically(path, source));
}

OutputResult writePictureFile(const std::string& path, const platform::Framebuffer& fb,
                              int bkcolor) {
    // Outside any batch, so this picture is put in place on its own, with no commit to follow.
    return resultOf(path, writeFileAtomically(path, pngOf(fb, bkcolor)));
}

void report(std::ostream& err, const std::string& file, const std::string& what) {
    err << "symlib: " << file << ": " << what << "\n";
}

// A view, not a copy: the string must outlive the span and stay unchanged while it is used. A
// temporary will do only within the same full expression.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace symlib
