// Running brenvox-cli (or another program) as a user would, for the command-line tests.
#include "CliRun.h"

#include <QProcess>

namespace brenvox::test {

// Starts a child process, waits for it and copies its exit code and both output streams into a
// CliRun; runCli goes through the same path with the program path compiled in as BRENVOX_CLI_PATH.
CliRun runProgram(const QString& program, const QStringList& arguments,
                  const QStringList& extraEnvironment) {
    QProcess process;
    process.setEnvironment(QProcess::systemEnvironment() + extraEnvironment);
    process.start(program, arguments);
    CliRun run;
    // A program that cannot be started also makes the wait return false, so run keeps exitCode -1.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun runCli(const QStringList& arguments, const QStringList& extraEnvironment) {
    return runProgram(QStringLiteral(BRENVOX_CLI_PATH), arguments, extraEnvironment);
}

} // namespace brenvox::test
