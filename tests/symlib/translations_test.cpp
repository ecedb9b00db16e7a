// symlib and the editor in Russian when the user's locale asks for it, and in English
// otherwise: the real programs, run under a Russian locale made here, as users run them.

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

// Makes the Russian locales this test runs under in a folder of its own, as the system's
// localedef makes the ones a system offers.
class Russian : public TempDirTest {
  protected:
    // The base class goes first, since path() below builds names inside the directory it prepares.
    // A failed ASSERT here keeps the test body from running, so a machine without localedef or the
    // ru_RU sources fails with the message below instead of many wrong texts.
    void SetUp() override {
        TempDirTest::SetUp();
        // UTF-8 is what run() uses by default; KOI8-R serves InTheLocalesCharacterSet.
        for (const char* charset : {"UTF-8", "KOI8-R"}) {
            // The folder's name must be the very value LANG gets later: under LOCPATH=locales, the
            // C library looks for ru_RU.KOI8-R in locales/ru_RU.KOI8-R. The slash in the path also
            // makes localedef write a folder there rather than add to the system's archive.
            const std::string made = path(std::string("locales/ru_RU.") + charset);
            const std::string command = "localedef -i ru_RU -f " + std::string(charset) + " " +
                                        shellQuoted(made) + " >/dev/null 2>&1";
            // localedef does not make missing parent folders, hence mkdir first; joined with &&, a
            // failure of either gives a nonzero status.
            ASSERT_EQ(std::system(
                          ("mkdir -p " + shellQuoted(path("locales")) + " && " + command).c_str()),
                      0)
                << "localedef could not make ru_RU." << charset;
        }
    }

    // `program` with `args` under the locale `lang`, as a user's shell starts it.
    // `unset` names more variables the run goes without, as "-u DISPLAY".
    Outcome run(const std::string& program, const std::vector<std::string>& args,
                const std::string& lang = "ru_RU.UTF-8", const std::string& unset = "") {
        // LC_ALL, LC_MESSAGES and LANGUAGE all outrank LANG when messages are chosen, so a value
        // left over from the developer's shell would decide the language instead of `lang`.
        // `unset` stays unquoted for the shell to split it into separate options, and it stands
        // before the assignments because env takes its options first.
        std::string command = "env " + unset + " -u LC_ALL -u LC_MESSAGES -u LANGUAGE LOCPATH=" +
                              shellQuoted(path("locales")) + " LANG=" + lang + " " +
                              shellQuoted(program);
        // Each argument is quoted, so spaces or quotes in a temporary path reach the program
        // unchanged.
        for (const std::string& a : args)
            command += " " + shellQuoted(a);
        // The names are the same for each run, but > empties the files first, so a second run in
        // one test reads none of the first one's output.
        command += " >" + shellQuoted(path("out.txt")) + " 2>" + shellQuoted(path("err.txt")) +
                   " </dev/null";
        // system() gives a wait status, not the exit status itself: on Linux, exit 2 comes back as
        // 512, which WEXITSTATUS turns into 2 again.
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(path("out.txt")),
                readText(path("err.txt"))};
    }
};

// Russian has three plural forms, and the libraries of 2, 5 and 21 elements ask for one each:
// элемента, элементов, элемент. 21 takes the form of 1, which a rule that only tells one from many
// would get wrong.
TEST_F(Russian, SymlibSpeaksRussian) {
    writeBytes(path("two.sym"), fileOf({element("A", 4), element("B", 4)}));
    // Five equal elements also serve merge --unique below: the first stays and 4 are reported as
    // skipped.
    writeBytes(path("five.sym"), fileOf(LibraryData(5, element("A", 4))));
    writeBytes(path("21.sym"), fileOf(LibraryData(21, element("A", 4))));
    // The file starts with the number of elements less one, low byte first: 1, 0 promises two
    // elements, and the data ends at byte 2, before the first. That is the "элемент 1 из 2 на
    // байте 2" expected below.
    writeBytes(path("damaged.sym"), Bytes{1, 0});
    writeText(path("bad.json"), R"({"elements": [{"stringID": "A", "eHight": 99999, "eInfo":
        ["", "", "", ""], "kNum": 0, "pins": [], "extInfo": ""}]})");
    // The brace that should not be there is the 15th character, after 14 good ones, hence column
    // 15 and byte 14 in the expected message: columns count from 1, bytes from 0.
    writeText(path("cut.json"), R"({"elements": [})");
    // A KiCad library of one symbol whose pin names go, and one with no body at all.
    writeText(path("gates.kicad_sym"), R"((kicad_symbol_lib (version 20211014) (generator test)
  (symbol "AND" (symbol "AND_1_1" (rectangle (start 0 0) (end 7.62 -5.08))
    (pin input line (at -2.54 -2.54 0) (length 2.54) (name "A") (number "1"))))
  (symbol "DOT" (symbol "DOT_1_1" (circle (center 0 0) (radius 1)))))
)");
    // An `err` that ends in a newline must match in full; one without it, as for missing.sym and
    // cut.json, is only the start of what the program prints.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // The statuses differ by outcome: 0 for success, 1 for the import that leaves something out, 2
    // for errors. A damaged library is check's own finding, so its text is expected on standard
    // output, unlike a file that cannot be opened.
    const Case cases[] = {
        {{"check", path("two.sym")},
         0,
         path("two.sym") + ": исправна, 2 элемента, предупреждений нет\n",
         ""},
        {{"check", path("five.sym")},
         0,
         path("five.sym") + ": исправна, 5 элементов, предупреждений нет\n",
         ""},
        {{"check", path("21.sym")},
         0,
         path("21.sym") + ": исправна, 21 элемент, предупреждений нет\n",
         ""},
        {{"pick", path("two.sym"), "9", "-o", path("x.sym")},
         2,
         "",
         "symlib: pick: элемента 9 нет: в библиотеке их 2\nКоманды и их параметры: 'symlib "
         "--help'.\n"},
        {{"merge", path("five.sym"), "--unique", "-o", path("x.sym")},
         0,
         "",
         "symlib: merge: пропущено 4 элемента, равных прежним\n"},
        {{"list"}, 2, "", "symlib: не задан LIB\nКоманды и их параметры: 'symlib --help'.\n"},
        {{"check", path("two.sym"), "--colour"},
         2,
         "",
         "symlib: лишний аргумент: --colour\nКоманды и их параметры: 'symlib --help'.\n"},
        {{"check", path("missing.sym")},
         2,
         "",
         "symlib: " + path("missing.sym") + ": не открывается: "},
        {{"check", path("damaged.sym")},
         2,
         path("damaged.sym") +
             ": повреждена: файл кончается внутри элемента: элемент 1 из 2 на байте 2\n",
         ""},
        {{"import", path("bad.json"), "-o", path("x.sym")},
         2,
         "",
         "symlib: " + path("bad.json") +
             ": $.elements[0].eHight: 99999 вне 16-битного диапазона -32768..32767\nsymlib: " +
             path("x.sym") + ": не записан\n"},
        {{"import", path("cut.json"), "-o", path("x.sym")},
         2,
         "",
         "symlib: " + path("cut.json") + ": $.elements[0]: в строке 1, столбце 15 (байт 14): "},
        {{"import", path("gates.kicad_sym"), "-o", path("gates.sym")},
         1,
         "",
         "symlib: " + path("gates.kicad_sym") +
             ":2: символ \"AND\": отброшены имена выводов\nsymlib: " + path("gates.kicad_sym") +
             ":4: символ \"DOT\": ничего прямоугольного, поэтому элемента нет; пропущен\n"},
        {{"frobnicate"},
         2,
         "",
         "symlib: неизвестная команда 'frobnicate'\nКоманды и их параметры: 'symlib --help'.\n"},
        {{"render", path("two.sym"), "-o", "-"},
         2,
         "",
         "symlib: render: в стандартный вывод (-o -) идёт одна картинка — лист --sheet; картинки "
         "элементов пишутся в каталог\nКоманды и их параметры: 'symlib --help'.\n"},
    };
    for (const Case& c : cases) {
        // Only the command is named, so for the several check cases the path in the compared text
        // tells which one failed.
        SCOPED_TRACE(c.args[0]);
        const Outcome russian = run(SYMLIB_BINARY, c.args);
        EXPECT_EQ(russian.status, c.status);
        EXPECT_EQ(russian.out, c.out);
        // Where the system's own reason closes the line, what comes before it.
        if (c.err.empty() || c.err.back() == '\n')
            EXPECT_EQ(russian.err, c.err);
        else
            EXPECT_EQ(russian.err.substr(0, c.err.size()), c.err);
    }

    const Outcome help = run(SYMLIB_BINARY, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Only fragments are looked for, so other help text can change freely. A leading newline
    // demands that the heading starts a line.
    for (const char* said : {"Вызов: symlib [ПАРАМЕТРЫ] КОМАНДА\n", "\nКоманды:\n",
                             "Показать, что изменилось от одной библиотеки к другой",
                             "\nПримеры:\n", "\nКод выхода: 0 готово;"})
        EXPECT_NE(help.out.find(said), std::string::npos) << said << "\n" << help.out;
    // A command's own help is translated separately from the general one, so one option's
    // description is looked up here.
    const Outcome pickHelp = run(SYMLIB_BINARY, {"pick", "--help"});
    EXPECT_NE(pickHelp.out.find("Оставить все элементы, кроме элементов этого списка"),
              std::string::npos)
        << pickHelp.out;
}

// The translation is told in the locale's own character set.
TEST_F(Russian, InTheLocalesCharacterSet) {
    // With no command the program stops at once with an error, which is enough to see the
    // encoding. The 26 bytes compared are "symlib: " (8), 15 letters of one byte each, two spaces
    // and the newline; in UTF-8 the letters alone would take 30.
    const Outcome koi8 = run(SYMLIB_BINARY, {}, "ru_RU.KOI8-R");
    EXPECT_EQ(koi8.status, 2);
    // "не задана команда" in KOI8-R.
    EXPECT_EQ(koi8.err.substr(0, 26),
              "symlib: \xCE\xC5 \xDA\xC1\xC4\xC1\xCE\xC1 \xCB\xCF\xCD\xC1\xCE\xC4\xC1\n");
}

// English in the C locale, and for a language that has no translation; files the same
// whatever the language.
TEST_F(Russian, EnglishOtherwise) {
    writeBytes(path("two.sym"), fileOf({element("A", 4), element("B", 4)}));
    // SetUp makes no German locale, so de_DE.UTF-8 also shows what happens when LANG names one
    // that was not prepared here.
    for (const char* lang : {"C", "C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang);
        const Outcome english = run(SYMLIB_BINARY, {"check", path("two.sym")}, lang);
        EXPECT_EQ(english.out, path("two.sym") + ": well-formed, 2 elements, no warnings\n");
        EXPECT_EQ(run(SYMLIB_BINARY, {}, lang).err,
                  "symlib: no command given\nRun 'symlib --help' for the commands and their "
                  "options.\n");
    }
    // The first export runs under run()'s default Russian locale, the second under C. Both must
    // succeed before the files are compared.
    ASSERT_EQ(
        run(SYMLIB_BINARY, {"export", path("two.sym"), "--to", "kicad", "-o", path("ru.kicad_sym")})
            .status,
        0);
    ASSERT_EQ(run(SYMLIB_BINARY,
                  {"export", path("two.sym"), "--to", "kicad", "-o", path("c.kicad_sym")}, "C")
                  .status,
              0);
    // Russian writes 2,54 where C writes 2.54, so a number formatted by the locale would show up
    // here as well as a translated word.
    EXPECT_EQ(readText(path("ru.kicad_sym")), readText(path("c.kicad_sym")));
}

// The editor's own lines on standard error, before any window.
TEST_F(Russian, TheEditorSpeaksRussianOnItsTerminal) {
    const Outcome russian = run(SYMED_BINARY, {"--frobnicate"});
    EXPECT_EQ(russian.status, 2);
    EXPECT_EQ(russian.err,
              "symed: неизвестный параметр --frobnicate\n"
              "вызов: symed [ФАЙЛ]\n       symed --recover\n       symed --help | --version\n");
    // SDL_VIDEODRIVER goes too, since it could name a driver that needs no display, and the editor
    // would then not fail as expected.
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    const Outcome window = run(SYMED_BINARY, {}, "ru_RU.UTF-8", noDisplay);
    EXPECT_EQ(window.status, 2);
    EXPECT_EQ(window.err, "symed: окно не открыть: нет дисплея (DISPLAY не задана, "
                          "WAYLAND_DISPLAY не задана)\n");
    // Two files are refused while the arguments are read, so this run can keep whatever display
    // variables the machine has.
    const Outcome english = run(SYMED_BINARY, {"a.sym", "b.sym"}, "C");
    EXPECT_EQ(english.err,
              "symed: one library file at most\n"
              "usage: symed [FILE]\n       symed --recover\n       symed --help | --version\n");
}

} // namespace
