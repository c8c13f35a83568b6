/*
 * Checks the INI reader and writer against real files in a fresh temporary folder per test.
 * Content is written as raw bytes, loaded by an IniFile, queried or changed, and then compared
 * byte for byte with what is on disk. SetString, DeleteKey and EraseSection change the object in
 * memory until save() is called, whereas the Write functions save at once. Names are GBK and are
 * matched without regard to ASCII letter case.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/gbk.h"
#include "common/ini_file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and a path to an INI file that does not exist until writeFile()
// creates it.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer. The name is
        // stored only after the folder has been created.
        std::string tmpl = (fs::temp_directory_path() / "kes_ini_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/Test.ini";
    }
    void TearDown() override {
        // With an error code, remove_all reports failure without throwing, so cleanup cannot
        // disturb the test's result.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so the content is on disk before an IniFile reads it.
    void writeFile(const std::string& content) const {
        std::ofstream(path_, std::ios::binary) << content;
    }
    std::string readFile() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir_;
    std::string path_;
};

TEST_F(IniFileTest, ReadsNamesCaseInsensitivelyAndTrimsValues) {
    writeFile(
        G("; comment=not a key\n"
          "orphan=before any section\n"
          "[Configs]\r\n"
          "sQueryMode=2\r\n"
          "  pnlEnTrustBottomHeight  =   120  \n"
          "Quoted=\"a b\"\n"
          "Expr=a=b\n"
          "Empty=\n"
          "登陆使用确认按钮=1\n"
          "Twice=first\n"
          "TWICE=second\n"
          "#hash=comment\n"
          "junk line without equals\n"
          "[ 快捷Quick ] trailing text\n"
          "A=in quick\n"));
    IniFile ini(path_);
    struct Case {
        std::string section, key;
        std::string expected;
    };
    // Rules at work: names and values are trimmed, quotes stay, and a value starts after the first
    // '=', so "Expr=a=b" gives "a=b". The first of two equal keys wins. Comments, lines without
    // '=' and keys before the first section are not found, and text after the closing bracket is
    // ignored.
    const Case cases[] = {
        {"configs", "sQuerymode", "2"},
        {"CONFIGS", "pnlEntrustBottomHeight", "120"},
        {"Configs", "Quoted", "\"a b\""},
        {"Configs", "expr", "a=b"},
        {"Configs", "Empty", ""},
        {"configs", G("登陆使用确认按钮"), "1"},
        {"Configs", "twice", "first"},
        {G("快捷quick"), "a", "in quick"},
        {" Configs ", " sQueryMode ", "2"},
        {"Configs", "#hash", "<def>"},
        {"Configs", "junk line without equals", "<def>"},
        {"", "orphan", "<def>"},
        {"Configs", "A", "<def>"},
        {"Missing", "sQueryMode", "<def>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected)
            << "[" << c.section << "] " << c.key;
    // A key with an empty value exists; ReadString returns its empty text instead of the default.
    EXPECT_TRUE(ini.ValueExists("CONFIGS", "empty"));
    EXPECT_FALSE(ini.ValueExists("Configs", "#hash"));
    EXPECT_TRUE(ini.SectionExists(G("快捷QUICK")));
    // A section must match by its whole name, so the ASCII part alone finds nothing.
    EXPECT_FALSE(ini.SectionExists("Quick"));
}

// Trail bytes of double-byte characters can be ASCII letters or ']': they must not be folded
// or taken as the end of a section name.
TEST_F(IniFileTest, GbkTrailBytesAreNeitherFoldedNorSeparators) {
    writeFile(
        "[\x81\x5D]\n"      // one character whose trail byte is ']'
        "\x81\x41=upper\n"  // trail byte 'A'
        "\x81\x61=lower\n"  // trail byte 'a'
        "[S\x81\x41]\n"
        "K=v\n");
    IniFile ini(path_);
    EXPECT_TRUE(ini.SectionExists("\x81\x5D"));
    // A parser that took the trail byte 0x5D for the closing bracket would have stored this
    // one-byte name.
    EXPECT_FALSE(ini.SectionExists("\x81"));
    EXPECT_EQ(ini.ReadString("\x81\x5D", "\x81\x41"), "upper");
    EXPECT_EQ(ini.ReadString("\x81\x5D", "\x81\x61"), "lower");
    EXPECT_EQ(ini.ReadString("s\x81\x41", "k"), "v");
    // The header's trail byte is 0x41. Had it been folded like a letter, 0x61 would match it.
    EXPECT_FALSE(ini.SectionExists("s\x81\x61"));
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans) {
    // The text is read as an integer and as a boolean. -1 in the last field means that the text is
    // no number and the caller's default must come back.
    struct Case {
        const char* text;
        int asInt;   // with default -99
        int asBool;  // 0, 1, or -1 for the default
    };
    // Integers are decimal with an optional sign and must fit 32 bits: 2147483647 is read,
    // 2147483648 gives the default. Hex forms, trailing letters and inner blanks do too. A boolean
    // is true for any nonzero integer, even -7, and the word "true" is not understood.
    const Case cases[] = {
        {"12", 12, 1},
        {"0", 0, 0},
        {"-7", -7, 1},
        {"+5", 5, 1},
        {"  42  ", 42, 1},
        {"2147483647", 2147483647, 1},
        {"-2147483648", -2147483647 - 1, 1},
        {"2147483648", -99, -1},
        {"99999999999", -99, -1},
        {"0x10", -99, -1},
        {"$10", -99, -1},
        {"12abc", -99, -1},
        {"1 2", -99, -1},
        {"", -99, -1},
        {"true", -99, -1},
        {"+-1", -99, -1},
        {"-", -99, -1},
    };
    std::string content = "[N]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        content += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
    writeFile(content);
    IniFile ini(path_);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(ini.ReadInteger("N", key, -99), cases[i].asInt) << cases[i].text;
        // Trying both defaults tells a returned default from a fixed answer.
        for (bool def : {false, true}) {
            const bool expected = cases[i].asBool < 0 ? def : cases[i].asBool == 1;
            EXPECT_EQ(ini.ReadBool("N", key, def), expected) << cases[i].text;
        }
    }
    EXPECT_EQ(ini.ReadInteger("N", "missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("N", "missing", true));
}

TEST_F(IniFileTest, ListsSectionKeysInFileOrder) {
    // "B" repeats "b" and is dropped from the lists, which keep the first spelling and value. The
    // second block [s] has the same name as [S], but its key z is not listed: only the first block
    // is read.
    writeFile("[S]\nb=2\n; note\na=1\nB=dup\nc=3\n[T]\nx=9\n[s]\nz=late\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadSection("s"), (std::vector<std::string>{"b", "a", "c"}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.ReadSectionValues("S"), (Pairs{{"b", "2"}, {"a", "1"}, {"c", "3"}}));
    EXPECT_TRUE(ini.ReadSection("none").empty());
    EXPECT_TRUE(ini.ReadSectionValues("none").empty());
}

TEST_F(IniFileTest, RewriteKeepsUnknownLinesAndOrder) {
    writeFile(
        "; header comment\n"
        "\n"
        "[First]\n"
        "Keep = as written \n"
        "Change=old\n"
        "junk\n"
        "Last=1\n"
        "\n"
        "; about Second\n"
        "[Second]\n"
        "X=1\n");
    IniFile ini(path_);
    // The value is trimmed before it is stored, and the line keeps the key's old spelling:
    // "Change=new".
    EXPECT_TRUE(ini.SetString("first", "CHANGE", " new "));
    // A new key goes after the last key of its section, here after "Last=1", so the blank line and
    // the comment that introduce the next section stay with it.
    EXPECT_TRUE(ini.SetString("First", "Added", "a"));
    EXPECT_TRUE(ini.SetString("First", "Keep", "as written"));  // same value: line untouched
    // An unknown section is created at the end of the file.
    EXPECT_TRUE(ini.SetString(G("新节"), G("登陆使用确认按钮"), "1"));
    std::string error;
    ASSERT_TRUE(ini.save(&error)) << error;
    // Each line now ends in CR LF although the file was written with LF. The untouched "Keep" line
    // still has its blanks around '=' and at its end.
    EXPECT_EQ(readFile(),
              "; header comment\r\n"
              "\r\n"
              "[First]\r\n"
              "Keep = as written \r\n"
              "Change=new\r\n"
              "junk\r\n"
              "Last=1\r\n"
              "Added=a\r\n"
              "\r\n"
              "; about Second\r\n"
              "[Second]\r\n"
              "X=1\r\n" +
                  G("[新节]\r\n登陆使用确认按钮=1\r\n"));
    // Saving goes through this temporary name, and nothing may be left of it after success.
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));

    IniFile again(path_);
    EXPECT_EQ(again.ReadString("First", "change"), "new");
    EXPECT_EQ(again.ReadString(G("新节"), G("登陆使用确认按钮")), "1");
}

TEST_F(IniFileTest, NewKeyInKeylessSectionFollowsHeader) {
    // With no key to follow, the first new key goes directly below the header, before the blank
    // line. The second then follows the first.
    writeFile("[Empty]\n\n[Next]\nk=v\n");
    IniFile ini(path_);
    ASSERT_TRUE(ini.SetString("empty", "a", "1"));
    ASSERT_TRUE(ini.SetString("empty", "b", "2"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readFile(), "[Empty]\r\na=1\r\nb=2\r\n\r\n[Next]\r\nk=v\r\n");
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection) {
    writeFile("[A]\nk=1\n; c\nK=2\nm=3\n[B]\nk=1\n[a]\nk=4\nn=5\n");
    IniFile ini(path_);
    // Deleting covers repeats and sections of the same name: k=1, K=2 and the k=4 in the later [a]
    // all go, while the k in [B] stays. Otherwise a hidden duplicate would come to light as the
    // key's new value.
    ini.DeleteKey("a", "K");
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    EXPECT_EQ(ini.ReadString("A", "m"), "3");
    EXPECT_EQ(ini.ReadString("B", "k"), "1");
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    // Of the two blocks named A, the first one gets the new key.
    ASSERT_TRUE(ini.SetString("A", "new", "x"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readFile(), "[A]\r\n; c\r\nm=3\r\nnew=x\r\n[a]\r\nn=5\r\n");
}

TEST_F(IniFileTest, WritersSaveAtOnce) {
    IniFile ini(path_);  // no file yet: empty
    EXPECT_FALSE(ini.SectionExists("S"));
    std::string error;
    ASSERT_TRUE(ini.WriteString("S", "Text", G("委托"), &error)) << error;
    ASSERT_TRUE(ini.WriteInteger("S", "Num", -12, &error)) << error;
    ASSERT_TRUE(ini.WriteBool("S", "On", true, &error)) << error;
    ASSERT_TRUE(ini.WriteBool("S", "Off", false, &error)) << error;
    // No save() was called. A second object sees the values only because each Write function put
    // them on disk.
    IniFile reread(path_);
    EXPECT_EQ(reread.ReadString("s", "text"), G("委托"));
    EXPECT_EQ(reread.ReadInteger("S", "Num", 0), -12);
    EXPECT_TRUE(reread.ReadBool("S", "On", false));
    EXPECT_FALSE(reread.ReadBool("S", "Off", true));
    EXPECT_EQ(readFile(), G("[S]\r\nText=委托\r\nNum=-12\r\nOn=1\r\nOff=0\r\n"));
}

TEST_F(IniFileTest, WritersRefuseTextsThatWouldMakeOtherLines) {
    const std::string original = "[S]\r\nk=v\r\n";
    struct Case {
        std::string section, key, value;
    };
    // Each row would change the file's structure if written as it is: a line break starts another
    // line, ']' ends a header early, '=' ends a key early, and a key starting with '[', ';' or '#'
    // would be read as a header or comment. An empty key is refused too.
    const Case cases[] = {
        {"S", "k", "x\r\n[Evil]\r\nk=v"},
        {"S", "k", "x\ny=1"},
        {"S", "a\rb", "1"},
        {"S]\n[T", "k", "1"},
        {"S]x", "k", "1"},
        {"S", "", "1"},
        {"S", "a=b", "1"},
        {"S", "[T]", "1"},
        {"S", ";k", "1"},
        {"S", "#k", "1"},
        {"S\x81", "k", "1"},  // a lead byte would take the ']' of the header as its trail
        {"S", "k\xD0", "1"},  // ... or the '=' of the key line
    };
    for (const auto& c : cases) {
        // The file is rewritten for each row so that one row cannot influence the next.
        writeFile(original);
        IniFile ini(path_);
        std::string error;
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value, &error)) << c.key << c.value;
        EXPECT_NE(error.find(path_), std::string::npos) << error;
        // The in-memory setter refuses the same input, so it cannot wait there for a later save.
        EXPECT_FALSE(ini.SetString(c.section, c.key, c.value));
        EXPECT_EQ(readFile(), original);
        // The object must still hold the old value as well, not just the file.
        EXPECT_EQ(ini.ReadString("S", "k"), "v");
        EXPECT_FALSE(ini.SectionExists("Evil"));
    }
}

TEST_F(IniFileTest, FailedSaveLeavesOldFileIntact) {
    const std::string original = "[S]\r\nk=old\r\n";
    writeFile(original);
    IniFile ini(path_);
    // A folder occupying the temporary name makes the save fail, also for root.
    fs::create_directory(path_ + ".tmp");
    std::string error;
    // The value is already changed in memory when the save fails, and it stays changed: the later
    // save() writes "new" without setting it again.
    EXPECT_FALSE(ini.WriteString("S", "k", "new", &error));
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    EXPECT_EQ(readFile(), original);
    // The failed save must not remove what it found under the temporary name.
    EXPECT_TRUE(fs::is_directory(path_ + ".tmp"));

    fs::remove(path_ + ".tmp");
    EXPECT_TRUE(ini.save(&error)) << error;
    EXPECT_EQ(readFile(), "[S]\r\nk=new\r\n");
}

TEST_F(IniFileTest, SaveIntoMissingFolderFails) {
    const std::string path = dir_ + "/no/such/folder/Test.ini";
    IniFile ini(path);
    std::string error;
    EXPECT_FALSE(ini.WriteString("S", "k", "v", &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // Saving does not create parent folders, not even the first one.
    EXPECT_FALSE(fs::exists(dir_ + "/no"));
}

TEST_F(IniFileTest, SaveKeepsFilePermissions) {
    writeFile("[S]\nk=1\n");
    // The mode is set explicitly so that the result does not depend on the umask. As saving goes
    // through a second file, the old mode has to be carried over to it.
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    IniFile ini(path_);
    ASSERT_TRUE(ini.WriteString("S", "k", "2"));
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, LoadReportsUnreadablePathAndReloadDropsChanges) {
    // A folder under the file's name exists but cannot be read as a file, which is a load error. A
    // missing file is none and counts as empty.
    fs::create_directory(path_);
    IniFile dirIni(path_);
    std::string kept;
    // A constructor cannot return a result, so loaded() keeps that of its load together with the
    // message. An explicit load() must give the same text.
    EXPECT_FALSE(dirIni.loaded(&kept));  // the constructor's own load
    std::string error;
    EXPECT_FALSE(dirIni.load(&error));
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    EXPECT_EQ(kept, error);
    fs::remove(path_);

    writeFile("[S]\nk=1\n");
    IniFile ini(path_);
    // This change is never saved, so the reload below brings back "1" from disk.
    ASSERT_TRUE(ini.SetString("S", "k", "2"));
    ASSERT_TRUE(ini.load(&error)) << error;
    EXPECT_EQ(ini.ReadString("S", "k"), "1");
    fs::remove(path_);
    // A reload replaces the whole content: the section loaded before is gone too.
    ASSERT_TRUE(ini.load(&error)) << error;  // missing file: empty
    EXPECT_TRUE(ini.loaded());
    EXPECT_FALSE(ini.SectionExists("S"));
}

TEST_F(IniFileTest, UnchangedFileRoundTripsWithCrlf) {
    std::string lf, crlf;
    for (int i = 0; i < 3000; ++i) {
        const std::string line = i % 100 == 0 ? "[Sec" + std::to_string(i / 100) + "]"
                                 : i % 7 == 0 ? "; note " + std::to_string(i)
                                              : G("键") + std::to_string(i) + " = " + G("值");
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    writeFile(lf);
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("sec29", G("键") + "2999"), G("值"));
    // Saving without a change still rewrites the line ends, but keeps everything else, including
    // the blanks around '='.
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readFile(), crlf);
}

}  // namespace
