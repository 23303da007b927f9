// Copy as Command's line and Save Steps' script, read back by /bin/sh: for
// file names of any bytes, every word arrives whole and nothing else runs.
#include "document/BatchLine.h"

#include "core/FileName.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pixtarel {
namespace {

using Words = std::vector<std::string>;

QString nameOf(const std::string &bytes)
{
    return QString::fromStdU16String(nameText(bytes));
}

std::string bytesOf(const QString &text)
{
    return nameBytes(text.toStdU16String());
}

bool runHere(const std::function<void(Progress &)> &work, bool)
{
    Progress progress;
    work(progress);
    return true;
}

// A folder holding only a pixtarel-batch that writes its arguments to a
// file, each ended by a NUL: with it alone on the PATH, any other word the
// shell took for a command is not found, and says so.
class FakeBatch {
public:
    FakeBatch()
    {
        QFile program(dir_.filePath(QStringLiteral("pixtarel-batch")));
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ARGUMENTS\"\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What /bin/sh, given these arguments, ran the batch tool with; fails
    // the test when it printed anything or ended with a failure.
    Words run(const QStringList &arguments) const
    {
        const QString received = dir_.filePath(QStringLiteral("arguments"));
        QFile::remove(received);
        QProcess shell;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), dir_.path());
        environment.insert(QStringLiteral("ARGUMENTS"), received);
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(dir_.path());
        shell.start(QStringLiteral("/bin/sh"), arguments);
        EXPECT_TRUE(shell.waitForFinished(20000));
        EXPECT_EQ(shell.readAllStandardError().toStdString(), "");
        EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(shell.exitCode(), 0);
        QFile file(received);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        Words words;
        for (qsizetype start = 0, end; (end = bytes.indexOf('\0', start)) >= 0; start = end + 1)
            words.push_back(bytes.mid(start, end - start).toStdString());
        return words;
    }

    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A document opened from name, with a noise step (its seed a word of its
// own), a filter and a prompted step.
Document openedAs(const QString &name)
{
    Document document;
    document.noiseSeed = [] { return 7u; };
    document.freeMemory = [] { return UINT64_MAX; };
    document.open(name, [] { return OpenedPicture(PixelRows(3, 2)); });
    EXPECT_TRUE(document.run(command(CommandId::AddNoise), Typed::of(2), runHere));
    EXPECT_TRUE(document.run(command(CommandId::Median), {}, runHere));
    EXPECT_TRUE(document.run(command(CommandId::Threshold), Typed::of(9), runHere));
    return document;
}

// Names that a careless quoting lets the shell cut, join or run.
std::vector<std::string> hostileNames()
{
    std::vector<std::string> names = {
        "/dir/nl.bmp\n",
        "/dir/a\nmedian\n.bmp",
        "\n",
        "it's \"quoted\" and 'single' ''",
        "$(touch made-by-a-name) `touch made-too` ${HOME} $HOME",
        "back\\slash\\\\ \\n \\' \\",
        "-leading-dash.bmp",
        "--",
        " spaces  and\ttabs ",
        "glob * ? [a-z] ~ ~/x",
        "a;b&c|d>e<f(g)h{i}j#k!l",
        "=.bmp",
        "bad\xff\xfe.bmp",
        "half \xc3 of a character, and \xed\xa0\x80 a surrogate \xf4\x90\x80\x80 beyond",
        "ünïcødé ✓ 𝄞.bmp",
        std::string(4000, 'x') + "'\n$(x)",
    };
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    names.push_back(everyByte);
    std::mt19937 random(34);
    for (int i = 0; i < 40; ++i) {
        std::string name(1 + random() % 30, ' ');
        for (char &c : name)
            c = static_cast<char>(1 + random() % 255);
        names.push_back(name);
    }
    return names;
}

TEST(BatchLine, TheShellSplitsTheCopiedLineIntoTheIntendedWords)
{
    const FakeBatch batch;
    for (const std::string &name : hostileNames()) {
        SCOPED_TRACE(testing::PrintToString(name));
        const Document document = openedAs(nameOf(name));
        const QString saveAs = nameOf(name + "-result.bmp");
        const QStringList arguments = batchArguments(document, saveAs);
        const QString line = shellLine(QStringList{QStringLiteral("pixtarel-batch")} + arguments);
        EXPECT_FALSE(line.contains(QLatin1Char('\0')));
        Words intended;
        for (const QString &word : arguments)
            intended.push_back(bytesOf(word));
        EXPECT_EQ(intended[1], name);
        EXPECT_EQ(batch.run({QStringLiteral("-c"), line}), intended);
    }
    EXPECT_FALSE(QFile::exists(batch.path(QStringLiteral("made-by-a-name"))));
    EXPECT_FALSE(QFile::exists(batch.path(QStringLiteral("made-too"))));
}

TEST(BatchLine, TheSavedScriptRunsTheIntendedWords)
{
    const FakeBatch batch;
    const QString script = batch.path(QStringLiteral("steps.sh"));
    for (const std::string &name : hostileNames()) {
        SCOPED_TRACE(testing::PrintToString(name));
        const Document document = openedAs(nameOf(name));
        const QString saveAs = nameOf(name + "-result.bmp");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString text = batchScript(document, saveAs);
        file.write(text.toUtf8());
        file.close();
        Words intended;
        for (const QString &word : batchArguments(document, saveAs))
            intended.push_back(bytesOf(word));
        EXPECT_EQ(batch.run({script}), intended);
    }
    EXPECT_FALSE(QFile::exists(batch.path(QStringLiteral("made-by-a-name"))));
}

// The line stays text: bytes that are not UTF-8 are made by printf, so the
// clipboard and a text editor keep it as it is.
TEST(BatchLine, BytesThatAreNotUtf8AreWrittenAsText)
{
    const QString line = shellLine({nameOf("bad\xff\xfe.bmp")});
    EXPECT_EQ(line, QStringLiteral("'bad'\"$(printf '\\377\\376')\"'.bmp'"));
    EXPECT_EQ(QString::fromUtf8(line.toUtf8()), line);
}

TEST(FileName, AnyBytesComeBackAsTheyWere)
{
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(random() % 12, ' ');
        for (char &c : bytes)
            c = static_cast<char>(random() % 256);
        EXPECT_EQ(nameBytes(nameText(bytes)), bytes);
    }
    for (const std::string &bytes : hostileNames())
        EXPECT_EQ(nameBytes(nameText(bytes)), bytes);
    EXPECT_EQ(nameText("ü"), u"ü"); // UTF-8 is read as UTF-8
    EXPECT_EQ(nameText("\xff"), u"\xdcff");
}

} // namespace
} // namespace pixtarel
