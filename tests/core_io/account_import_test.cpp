#include "orlo/core/account_import.h"

#include "orlo/base/file_read.h"
#include "orlo/base/log.h"
#include "orlo/core/encoding.h"
#include "orlo/core/settings.h"
#include "orlo_test/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orlo {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8).value(); }

Pairs AccountsOf(const AccountImport& import) {
    Pairs out;
    for (const auto& cells : import.rows) out.emplace_back(cells[1], cells[2]);
    return out;
}

struct ParseCase {
    const char* name;
    std::string bytes;
    bool mask;
    Pairs accounts;                  // cells 1 and 2 of each row
    std::vector<std::string> lines;  // AccountLines
    AccountImport::Fault fault = AccountImport::Fault::None;
    int faultLine = 0;
};

std::vector<ParseCase> ParseCases() {
    const std::string mask(kMaskText);
    return {
        {"TwoLines", "abc=1\r\ndef=2", false, {{"abc", "1"}, {"def", "2"}}, {"abc=1", "def=2"}},
        {"PasswordCutAtSecondEquals", "a=b=c", false, {{"a", "b"}}, {"a=b=c"}},
        {"FinalCrLfGivesNoExtraRow",
         "abc=1\r\ndef=2\r\n",
         false,
         {{"abc", "1"}, {"def", "2"}},
         {"abc=1", "def=2"}},
        {"MaskHidesBothCellsKeepsLines",
         "abc=1\r\ndef=2\r\n",
         true,
         {{mask, mask}, {mask, mask}},
         {"abc=1", "def=2"}},
        {"EmptyLinesSkippedRowsStayAligned",
         "abc=1\r\n\r\n\r\ndef=2\r\n\r\n",
         false,
         {{"abc", "1"}, {"def", "2"}},
         {"abc=1", "def=2"}},
        {"LfOnlyLines", "abc=1\ndef=2\n", false, {{"abc", "1"}, {"def", "2"}}, {"abc=1", "def=2"}},
        {"GbkTextDecoded", Gbk("张三=密码一\r\n"), false, {{"张三", "密码一"}}, {"张三=密码一"}},
        {"EmptyFieldsAllowed", "=x\r\ny=", false, {{"", "x"}, {"y", ""}}, {"=x", "y="}},
        // A NUL is a control character like any other: its line is named, not the file cut
        // short there with every later line dropped.
        {"ZeroByteRejectsItsLine",
         std::string("a=1\r\nb=2\0c=3\r\nbad", 18),
         false,
         {},
         {},
         AccountImport::Fault::ControlCharacter,
         2},
        {"ZeroByteInGbkFileRejectsItsLine",
         Gbk("张三=一\r\n李四=二") + std::string("\0", 1) + "\r\nc=3",
         false,
         {},
         {},
         AccountImport::Fault::ControlCharacter,
         2},
        {"EmptyFile", "", false, {}, {}},
        {"LineWithoutEqualsRejectsFile",
         "a=1\r\nb=2\r\nnoequals\r\nc=3",
         false,
         {},
         {},
         AccountImport::Fault::NoSeparator,
         3},
        {"LineNumbersCountEmptyLines",
         "a=1\r\n\r\nbad\r\n",
         false,
         {},
         {},
         AccountImport::Fault::NoSeparator,
         3},
        {"LineThatIsNotGbkRejectsFile", "a=1\r\nb=\x81\r\n", false, {}, {}, AccountImport::Fault::NotText, 2},
    };
}

// Line ends and encodings: what a file saved by another editor or system looks like.
std::vector<ParseCase> LineEndAndEncodingCases() {
    const std::string bom = "\xEF\xBB\xBF";
    return {
        {"CrLf", "a=1\r\nb=2\r\n", false, {{"a", "1"}, {"b", "2"}}, {"a=1", "b=2"}},
        {"LfOnly", "a=1\nb=2\n", false, {{"a", "1"}, {"b", "2"}}, {"a=1", "b=2"}},
        // A lone CR ends a line: it never reaches a password (it would be typed as Return).
        {"CrOnly", "a=1\rb=2\r", false, {{"a", "1"}, {"b", "2"}}, {"a=1", "b=2"}},
        {"CrOnlyWithoutFinalEnd", "a=1\rb=2", false, {{"a", "1"}, {"b", "2"}}, {"a=1", "b=2"}},
        {"MixedEnds",
         "a=1\r\nb=2\nc=3\rd=4",
         false,
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
         {"a=1", "b=2", "c=3", "d=4"}},
        {"LfCrIsTwoEndsWithAnEmptyLine", "a=1\n\rbad", false, {}, {}, AccountImport::Fault::NoSeparator, 3},
        {"CrCrLfCountsTheEmptyLine", "a=1\r\r\nbad", false, {}, {}, AccountImport::Fault::NoSeparator, 3},
        {"Utf8WithoutMark", "账号一=密码一\n", false, {{"账号一", "密码一"}}, {"账号一=密码一"}},
        {"Utf8WithMark",
         bom + "账号一=密码一\r\n张三=pw\r\n",
         false,
         {{"账号一", "密码一"}, {"张三", "pw"}},
         {"账号一=密码一", "张三=pw"}},
        {"MarkOnlyFile", bom, false, {}, {}},
        {"GbkStillRead",
         Gbk("账号一=密码一\r\n张三=b\r\n"),
         false,
         {{"账号一", "密码一"}, {"张三", "b"}},
         {"账号一=密码一", "张三=b"}},
        {"MarkThenNotUtf8RejectsThatLine",
         bom + "a=1\r\n" + Gbk("张三=b") + "\r\n",
         false,
         {},
         {},
         AccountImport::Fault::NotText,
         2},
        {"TabRejected", "a=1\r\nb=p\tw\r\n", false, {}, {}, AccountImport::Fault::ControlCharacter, 2},
        {"EscRejected", "a=\x1b[31m\r\n", false, {}, {}, AccountImport::Fault::ControlCharacter, 1},
        {"BelRejected", "a=1\r\n\r\nb=\a\r\n", false, {}, {}, AccountImport::Fault::ControlCharacter, 3},
        {"DelRejected", "a\x7f=1", false, {}, {}, AccountImport::Fault::ControlCharacter, 1},
        {"C1ControlInUtf8Rejected", "a=\xc2\x85x", false, {}, {}, AccountImport::Fault::ControlCharacter, 1},
        {"ControlInGbkFileRejected",
         Gbk("张三=") + "\x1b\r\n",
         false,
         {},
         {},
         AccountImport::Fault::ControlCharacter,
         1},
    };
}

class ParseAccountFileTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAccountFileTest, RowsLinesAndFault) {
    const ParseCase& c = GetParam();
    const AccountImport import = ParseAccountFile(c.bytes, c.mask);
    EXPECT_EQ(import.fault, c.fault);
    EXPECT_EQ(import.faultLine, c.faultLine);
    EXPECT_THAT(AccountsOf(import), ElementsAreArray(c.accounts));
    EXPECT_THAT(import.lines, ElementsAreArray(c.lines));
    for (std::size_t i = 0; i < import.rows.size(); ++i) {
        EXPECT_EQ(import.rows[i][0], std::to_string(i + 1));
        EXPECT_EQ(import.rows[i][3], "主线");
        EXPECT_EQ(import.rows[i][4], "未绑定");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseAccountFileTest, ::testing::ValuesIn(ParseCases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(LineEndsAndEncodings, ParseAccountFileTest,
                         ::testing::ValuesIn(LineEndAndEncodingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AccountImportMessage, NamesTheLine) {
    const AccountImport import = ParseAccountFile("a=1\r\nb=2\r\nnoequals", false);
    EXPECT_EQ(import.message(), "请输入正确的账号密码路径和格式！！（第3行）");
    EXPECT_EQ(ParseAccountFile("a=1", false).message(), "");
    EXPECT_EQ(ParseAccountFile("a=1\r\nb=\t2", false).message(),
              "请输入正确的账号密码路径和格式！！（第2行：含控制字符）");
}

std::string Accounts(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "user" + std::to_string(i) + "=pw" + std::to_string(i) + "\r\n";
    return text;
}

TEST(AccountImportLimit, AccountsPastTwoHundredAreLeftOutAndNamed) {
    const AccountImport import = ParseAccountFile("\r\n" + Accounts(205), false);
    ASSERT_TRUE(import.ok());
    ASSERT_EQ(import.rows.size(), 200u);
    EXPECT_EQ(import.lines.size(), 200u);
    EXPECT_EQ(import.rows.back()[1], "user200");
    EXPECT_EQ(import.leftOutCount, 5);
    EXPECT_EQ(import.firstLeftOutLine, 202);  // the leading empty line counts
    EXPECT_THAT(import.leftOutNote(), HasSubstr("第202行起的5个账号未导入"));
    EXPECT_EQ(ParseAccountFile(Accounts(200), false).leftOutNote(), "");
}

TEST(AccountImportLimit, BadLinePastTwoHundredStillRejectsFile) {
    const AccountImport import = ParseAccountFile(Accounts(201) + "bad\r\n", false);
    EXPECT_FALSE(import.ok());
    EXPECT_EQ(import.faultLine, 202);
    EXPECT_TRUE(import.rows.empty());
    EXPECT_EQ(import.leftOutCount, 0);
}

class ApplyAccountImportTest : public ::testing::Test {
protected:
    ApplyAccountImportTest() : rt(SystemClock::instance(), options) {}

    std::string File(const std::string& bytes) {
        const auto path = dir.path() / PathFromUtf8("账号.txt");
        test::WriteBytes(path, bytes);
        return Utf8Text(path);
    }

    MapOptions options;
    Runtime rt;
    test::TempDir dir;
};

TEST_F(ApplyAccountImportTest, ReplacesRowsAndAccountLines) {
    ASSERT_TRUE(ApplyAccountImport(rt, ReadAccountFile(File("old=1\r\nold2=2\r\nold3=3"), false)));
    rt.table.setChecked(2, 0);
    ASSERT_TRUE(ApplyAccountImport(rt, ReadAccountFile(File("abc=1\r\ndef=2\r\n"), false)));

    ASSERT_EQ(rt.table.rowCount(), 2);
    EXPECT_THAT(rt.accountLines.snapshot(), ElementsAreArray({"abc=1", "def=2"}));
    const std::vector<std::array<std::string, 5>> expected{{"1", "abc", "1", "主线", "未绑定"},
                                                           {"2", "def", "2", "主线", "未绑定"}};
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(rt.table.isChecked(row), 1);
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(rt.table.cell(row, column), expected[row - 1][column]);
    }
}

// An import while the login's clients run: rows with a recorded client keep it and their
// status; rows without one read "未绑定"; rows whose account changed under a client are named.
TEST_F(ApplyAccountImportTest, AReimportKeepsTheRecordedClients) {
    struct Case {
        const char* name;
        std::vector<WindowHandle> windows;  // recorded by the login before the import
        std::string file;
        std::vector<std::string> statuses;
        std::vector<int> kept, otherAccount;
    };
    const Case cases[] = {
        {"no client", {}, "abc=1\r\ndef=2\r\nghi=3\r\n", {"未绑定", "未绑定", "未绑定"}, {}, {}},
        {"same accounts, one more row",
         {11, 12},
         "abc=1\r\ndef=9\r\nghi=3\r\n",
         {"游戏已登录", "账号框", "未绑定"},
         {1, 2},
         {}},
        {"row 2 holds another account",
         {11, 12},
         "abc=1\r\nxyz=2\r\n",
         {"游戏已登录", "账号框"},
         {1, 2},
         {2}},
        {"fewer rows than clients", {11, 12}, "def=2\r\n", {"游戏已登录"}, {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ApplyAccountImport(rt, ReadAccountFile(File("abc=1\r\ndef=2\r\n"), false)));
        rt.table.setStatus(1, "游戏已登录");
        rt.table.setStatus(2, "账号框");
        rt.gameWindows.assign(c.windows);
        const ReimportResult result = ReimportKeepingClients(rt, ReadAccountFile(File(c.file), false));
        ASSERT_TRUE(result.ok);
        std::vector<std::string> statuses;
        for (int row = 1; row <= rt.table.rowCount(); ++row) statuses.push_back(rt.table.status(row));
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(result.keptClients, c.kept);
        EXPECT_EQ(result.otherAccount, c.otherAccount);
        EXPECT_EQ(rt.gameWindows.snapshot(), c.windows) << "the clients stay recorded";
    }
}

TEST_F(ApplyAccountImportTest, RejectedFileKeepsTableAndAccountLines) {
    ASSERT_TRUE(ApplyAccountImport(rt, ReadAccountFile(File("abc=1\r\ndef=2"), false)));
    rt.table.setStatus(1, "游戏已登录");
    rt.table.setChecked(2, 0);
    const auto before = rt.table.snapshot();

    const AccountImport bad = ReadAccountFile(File("x=1\r\ny=2\r\nz=3\r\nmissing\r\n"), false);
    EXPECT_FALSE(ApplyAccountImport(rt, bad));
    EXPECT_EQ(bad.faultLine, 4);

    const auto after = rt.table.snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].checked, before[i].checked);
        for (int column = 0; column < 5; ++column) EXPECT_EQ(after[i].cells[column], before[i].cells[column]);
    }
    EXPECT_THAT(rt.accountLines.snapshot(), ElementsAreArray({"abc=1", "def=2"}));
}

TEST_F(ApplyAccountImportTest, AFileThatCannotBeReadIsRejectedAndEmptiesNothing) {
    ASSERT_TRUE(ApplyAccountImport(rt, ReadAccountFile(File("abc=1"), false)));
    const std::string missing = (dir.path() / "none.txt").string();
    const AccountImport import = ReadAccountFile(missing, false);
    EXPECT_EQ(import.fault, AccountImport::Fault::Unreadable);
    EXPECT_EQ(import.message(), "账号文件读不到，账号表没有改动：" + missing + "（文件不存在）");
    EXPECT_FALSE(ApplyAccountImport(rt, import));
    EXPECT_EQ(rt.table.rowCount(), 1);
    EXPECT_THAT(rt.accountLines.snapshot(), ElementsAreArray({"abc=1"}));
    EXPECT_EQ(ReadAccountFile("", false).fault, AccountImport::Fault::Unreadable);
}

TEST_F(ApplyAccountImportTest, PasswordsNeverReachTheLog) {
    std::vector<std::string> lines;
    const LogSink previous = SetLogSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    ApplyAccountImport(rt, ReadAccountFile(File("hero=SecretPw1\r\n"), false));
    ApplyAccountImport(rt, ReadAccountFile(File("hero=ok\r\nheroSecretPw2\r\n"), false));
    SetLogSink(previous);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_THAT(line, Not(HasSubstr("SecretPw")));
        EXPECT_THAT(line, Not(HasSubstr("hero")));
    }
}

}  // namespace
}  // namespace orlo
