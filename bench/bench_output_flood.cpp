// A child that floods its output costs bounded memory: 100 MB on standard error without a line
// end through a conversion, then 100 MB on standard output through the launcher (as an
// "ffmpeg -encoders" gone wrong). Prints the peak memory of this process after each, and the
// length of the failure's kept text; fails above 200 MB of peak or 1 MB of text. Linux only (the
// flood comes from a shell script).
// Usage: bench_output_flood

#include "bench_support.h"
#include "core/conversion_worker.h"
#include "core/process_runner.h"
#include "worker_reports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

QString flood_script(const QString& dir, const char* name, const char* channel) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        std::exit(2);
    script.write(QByteArray("#!/bin/sh\nyes x | tr -d '\\n' | head -c 100000000 ") + channel +
                 "\nexit 1\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const double before = peak_megabytes();

    ConversionWorker worker(dir.filePath("in.mp4"), dir.filePath("out.mp4"), {},
                            flood_script(dir.path(), "ffmpeg", ">&2"));
    const Reports reports = run_to_end(worker);
    const qsizetype text = reports.errors.value(0).size();
    const double after_worker = peak_megabytes();
    std::printf("stderr flood through a conversion: peak %.0f MB (%.0f MB before), kept text "
                "%lld characters\n",
                after_worker, before, static_cast<long long>(text));

    ProcessOptions options;
    options.timeout_ms = 60000;
    const ProcessResult result = run_process(flood_script(dir.path(), "encoders", ""), {}, options);
    const double after_launcher = peak_megabytes();
    std::printf("stdout flood through the launcher: peak %.0f MB, kept %lld characters\n",
                after_launcher, static_cast<long long>(result.standard_output.size()));

    const bool bounded = after_launcher < 200 && text < 1000000;
    std::printf("%s\n", bounded ? "ok" : "FAILED: a flood grew the memory or the text");
    return bounded ? 0 : 1;
}
