// brokerage-sim run as a program: it prints its four addresses, serves a login from another
// process, journals it when asked, lists the contracts of the day given, and ends on SIGTERM; a
// bad settings file stops it with the file and key named; out of file descriptors it closes the
// connections it cannot serve and goes on serving the others.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "support/example_settings.h"
#include "support/program_folder.h"
#include "support/qt_app.h"
#include "support/trade_client.h"

#ifndef KES_SIM_PROGRAM
#error "KES_SIM_PROGRAM must be defined by the build"
#endif

namespace {

// Reads lines of the child's output until `count` lines are there or it ends.
QStringList ReadLines(QProcess& p, int count, int timeoutMs = 10000) {
    // The deadline covers the whole call, so each wait gets only the time still left. A wait that
    // fails, because time ran out or the child ended, stops the loop and the lines read so far are
    // returned; callers must check the count before they index. A chunk can also bring more than
    // `count` lines, and those are returned too.
    QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    while (out.count('\n') < count && !deadline.hasExpired()) {
        if (!p.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
        out += p.readAllStandardOutput();
    }
    // Output ending in a newline would otherwise give one empty entry more: "a\nb\n" splits into
    // three parts, and skipping the empty one leaves the two lines.
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

TEST(Program, StartsFromExamplesServesALoginAndStopsOnSigterm) {
    TestApp();
    QProcess p;
    p.start(KES_SIM_PROGRAM, {"--dir", QString::fromStdString(ExamplesDir())});
    ASSERT_TRUE(p.waitForStarted());
    const QStringList lines = ReadLines(p, 4);
    // Fatal, because the loop below indexes lines[0] to lines[3]. What the child wrote to its
    // error output is shown as the likely reason.
    ASSERT_EQ(lines.size(), 4) << p.readAllStandardError().toStdString();
    const char* names[] = {"trade", "push", "quote", "open"};
    quint16 tradePort = 0;
    for (int i = 0; i < 4; ++i) {
        // The order of `names` is the order the lines must come in. For i = 0 the pattern is
        // "^trade 127\.0\.0\.1:(\d+)$"; the anchors refuse any extra text on the line, and the
        // group captures the port.
        const auto m = QRegularExpression(QString("^%1 127\\.0\\.0\\.1:(\\d+)$").arg(names[i]))
                           .match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        if (i == 0) tradePort = static_cast<quint16>(m.captured(1).toUInt());
    }

    TestTradeClient client(ExampleSettings(), ReaderPolicy::Login());
    ASSERT_TRUE(client.connectTo(tradePort));
    const auto a = client.request("5100", LoginRequestBody("80001", "111111"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->header.ReturnCode(), '0');
    EXPECT_EQ(GetField(a->text, 2), G("张三"));

    // A process killed by an unhandled SIGTERM is reported as CrashExit, so NormalExit with code 0
    // shows that the program caught the signal and left by its own path.
    p.terminate();  // SIGTERM
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // The client is still connected when the program ends, so it must see the close from the other
    // side.
    EXPECT_TRUE(client.waitForClose());
}

TEST(Program, JournalsTheRequestsItReceives) {
    TestApp();
    ProgramFolder folder;
    const std::string journal = folder.file("journal.txt");
    folder.write("journal.txt", "earlier line\n");  // appended to, not replaced
    QProcess p;
    p.start(KES_SIM_PROGRAM, {"--dir", QString::fromStdString(ExamplesDir()), "--journal",
                              QString::fromStdString(journal)});
    ASSERT_TRUE(p.waitForStarted());
    const QStringList lines = ReadLines(p, 4);
    ASSERT_EQ(lines.size(), 4) << p.readAllStandardError().toStdString();
    const auto m = QRegularExpression("^trade 127\\.0\\.0\\.1:(\\d+)$").match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();

    TestTradeClient client(ExampleSettings(), ReaderPolicy::Login());
    ASSERT_TRUE(client.connectTo(static_cast<quint16>(m.captured(1).toUInt())));
    // Waiting for the answer ensures the request has been handled before the file is read. The
    // journal line checked below has tab-separated parts ending in the request body, where six
    // asterisks appear and the password 111111 does not.
    ASSERT_TRUE(client.request("5100", LoginRequestBody("80001", "111111")).has_value());
    // The line is in the file while the program runs.
    EXPECT_EQ(folder.read("journal.txt"),
              "earlier line\ntrade\t80001\t5100\t0||80001|||******|1.0.0.0001|1|1|0|\n");
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));

    // A journal that cannot be opened stops it, naming the file.
    QProcess bad;
    // The test never creates the folder "missing", and opening a file does not create its parent
    // folder, so the journal cannot be opened.
    const std::string nowhere = folder.file("missing/journal.txt");
    bad.start(KES_SIM_PROGRAM, {"--dir", QString::fromStdString(ExamplesDir()), "--journal",
                                QString::fromStdString(nowhere)});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 1);
    EXPECT_NE(bad.readAllStandardError().toStdString().find(nowhere), std::string::npos);
}

TEST(Program, ListsTheContractsOfTheDateGiven) {
    TestApp();
    QProcess p;
    p.start(KES_SIM_PROGRAM,
            {"--dir", QString::fromStdString(ExamplesDir()), "--date", "20071216"});
    ASSERT_TRUE(p.waitForStarted());
    const QStringList lines = ReadLines(p, 4);
    ASSERT_FALSE(lines.isEmpty()) << p.readAllStandardError().toStdString();
    const auto m = QRegularExpression("^trade 127\\.0\\.0\\.1:(\\d+)$").match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();

    TestTradeClient client(ExampleSettings(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(client.connectTo(static_cast<quint16>(m.captured(1).toUInt())));
    const auto login = client.request("5100", LoginRequestBody("80001", "111111"));
    ASSERT_TRUE(login.has_value());
    ASSERT_EQ(login->header.ReturnCode(), '0');
    // In December 2007 白糖 (odd months) lists January 2008 first, and May 2007 is gone.
    const auto listed = client.request("5200", "0||80001|111111|SR801|");
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->header.ReturnCode(), '0') << GbkToUtf8(listed->header.ErrorText());
    EXPECT_EQ(GetField(listed->text, 1), "SR801");
    EXPECT_EQ(GetField(listed->text, 2), G("白糖01月"));
    const auto gone = client.request("5200", "0||80001|111111|SR705|");
    ASSERT_TRUE(gone.has_value());
    EXPECT_NE(gone->header.ReturnCode(), '0');
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
}

TEST(Program, BadSettingsStopItWithFileAndKeyNamed) {
    TestApp();
    // One setting to spoil, and in `named` the text that the error output must then contain.
    struct Bad {
        const char* file;
        const char* section;
        const char* key;
        const char* value;
        const char* named;
    };
    for (const Bad b :
         {Bad{"Protocol.ini", "Protocol", "SubstTable", "00", "[Protocol] SubstTable"},
          Bad{"brokerage-sim.ini", "Client 80002", "BankOn", "2", "[Client 80002] BankOn"}}) {
        // A folder for each case keeps the spoilt Protocol.ini of the first from being what stops
        // the second.
        ProgramFolder folder;
        folder.setIniValue(b.file, b.section, b.key, b.value);
        QProcess p;
        p.start(KES_SIM_PROGRAM, {"--dir", QString::fromStdString(folder.path())});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 1);
        // No address may be printed before the settings are accepted, or a reader of the output
        // could take a port from a program that is about to stop.
        EXPECT_EQ(p.readAllStandardOutput(), "");
        const std::string err = p.readAllStandardError().toStdString();
        EXPECT_NE(err.find(folder.file(b.file)), std::string::npos) << err;
        EXPECT_NE(err.find(b.named), std::string::npos) << err;
    }
}

TEST(Program, RefusesABadCommandLine) {
    TestApp();
    for (const QStringList& args :
         {QStringList{}, QStringList{"--dir"}, QStringList{"--dir", "x", "--trade-port", "70000"},
          QStringList{"--dir", "x", "--colour", "1"}, QStringList{"--dir", "x", "--journal", ""},
          QStringList{"--dir", "x", "--state", ""}, QStringList{"--dir", "x", "--date", "20070230"},
          QStringList{"--dir", "x", "--date", "2007-05-16"}, QStringList{"--dir", "x", "--date"}}) {
        QProcess p;
        p.start(KES_SIM_PROGRAM, args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_NE(p.readAllStandardError().indexOf("usage:"), -1);
    }
}

// CPU time the process has used, in clock ticks.
long CpuTicks(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12) utime = std::stol(field);
        if (i == 13) stime = std::stol(field);
    }
    return utime + stime;
}

TEST(Program, OutOfFileDescriptorsItClosesWhatItCannotServeAndNeverSpins) {
    TestApp();
    ProgramFolder folder;
    // So many allowed that the descriptors, 64 in all, run out first.
    folder.setIniValue("brokerage-sim.ini", "Server", "MaxConnections", "1000");
    QProcess p;
    p.setChildProcessModifier([] {
        const rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    // In a sanitized build: UBSan's vptr check reads memory through a pipe, which a process
    // without descriptors cannot make, and would then take every object for a wrong one; the
    // check is left out for this child.
    folder.write("ubsan.supp", "vptr:*\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString ubsan = env.value("UBSAN_OPTIONS");
    env.insert("UBSAN_OPTIONS", (ubsan.isEmpty() ? "" : ubsan + ":") + "suppressions=" +
                                    QString::fromStdString(folder.file("ubsan.supp")));
    p.setProcessEnvironment(env);
    p.start(KES_SIM_PROGRAM, {"--dir", QString::fromStdString(folder.path())});
    ASSERT_TRUE(p.waitForStarted());
    const QStringList lines = ReadLines(p, 4);
    ASSERT_FALSE(lines.isEmpty()) << p.readAllStandardError().toStdString();
    const auto m = QRegularExpression("^trade 127\\.0\\.0\\.1:(\\d+)$").match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    const auto port = static_cast<quint16>(m.captured(1).toUInt());

    // Each connection is answered or closed: none is left waiting.
    std::vector<std::unique_ptr<TestTradeClient>> clients;
    for (int i = 0; i < 100; ++i) {
        clients.push_back(
            std::make_unique<TestTradeClient>(ExampleSettings(), ReaderPolicy::SpeedTest()));
        ASSERT_TRUE(clients.back()->connectTo(port));
        ASSERT_TRUE(clients.back()->send("5999", "1|"));
    }
    auto settled = [&](size_t& answered, size_t& closed) {
        answered = closed = 0;
        for (const auto& c : clients) {
            c->poll();
            if (!c->events().empty())
                ++answered;
            else if (c->closed())
                ++closed;
        }
        return answered + closed == clients.size();
    };
    size_t answered = 0, closed = 0;
    EXPECT_TRUE(PumpUntil([&] { return settled(answered, closed); }, 10000))
        << answered << " answered, " << closed << " closed of " << clients.size();
    EXPECT_GT(answered, 0u);
    EXPECT_GT(closed, 0u);

    // Idle with every descriptor taken, it does not spin: less than half a second of CPU in one.
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    const long before = CpuTicks(p.processId());
    PumpUntil([] { return false; }, 1000);
    EXPECT_LT(CpuTicks(p.processId()) - before, ::sysconf(_SC_CLK_TCK) / 2);

    // Once some go, a new client logs in.
    for (size_t i = 0; i < clients.size() / 2; ++i) clients[i].reset();
    EXPECT_TRUE(PumpUntil(
        [&] {
            TestTradeClient c(ExampleSettings(), ReaderPolicy::Login());
            if (!c.connectTo(port)) return false;
            const auto a = c.request("5100", LoginRequestBody("80001", "111111"), 1000);
            return a && a->header.ReturnCode() == '0';
        },
        10000));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    const QByteArray errors = p.readAllStandardError();
    EXPECT_NE(errors.indexOf("trade: refused a connection: no file descriptor is free"), -1)
        << errors.toStdString();
}

}  // namespace
