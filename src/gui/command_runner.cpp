#include "gui/command_runner.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace lumivane {
namespace {

class QtCommandRunner final : public CommandRunner {
public:
    CommandResult run(const std::vector<std::string>& argv, bool capture_output,
                      std::chrono::milliseconds timeout) override {
        CommandResult result;
        if (argv.empty()) {
            result.error = "empty command";
            return result;
        }
        QStringList arguments;
        for (std::size_t i = 1; i < argv.size(); ++i) {
            arguments << QString::fromStdString(argv[i]);
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        process.setProcessEnvironment(env);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!capture_output) {
            process.setStandardOutputFile(QProcess::nullDevice());
        }
        process.start(QString::fromStdString(argv[0]), arguments);
        const int ms = static_cast<int>(timeout.count());
        if (!process.waitForStarted(ms)) {
            result.error = process.errorString().toStdString();
            return result;
        }
        result.started = true;
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished(1000);
            result.timed_out = true;
            result.error = "timed out";
            return result;
        }
        if (process.exitStatus() != QProcess::NormalExit) {
            result.error = process.errorString().toStdString();
            return result;
        }
        result.exit_code = process.exitCode();
        if (capture_output) {
            const QByteArray bytes = process.readAllStandardOutput();
            result.output = QString::fromUtf8(bytes).toStdString();
        }
        return result;
    }
};

} // namespace

CommandRunner& command_runner() {
    static QtCommandRunner runner;
    return runner;
}

} // namespace lumivane
