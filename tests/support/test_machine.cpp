/*
 * Builds hardware answers that are fixed in advance, and a script for a fake ffmpeg that detection
 * can question. The script has one block for each expected kind of call and a failing one for the
 * rest.
 */
#include "test_machine.h"

#include "test_media.h"

HardwareFacilities test_machine(const QStringList& adapters, const QString& ffmpeg) {
    HardwareFacilities facilities;
    facilities.list_adapters = [adapters] {
        platform::AdapterListing listing;
        listing.names = adapters;
        return listing;
    };
    facilities.count_processors = [] {
        return platform::ProcessorCounts{4, 8};
    };
    facilities.logical_processor_count = [] {
        return 8;
    };
    facilities.processor_description = [] {
        return std::optional<QString>(QStringLiteral("Test CPU"));
    };
    facilities.system_name = [] {
        return QStringLiteral("Linux");
    };
    facilities.ffmpeg_program = ffmpeg;
    facilities.command_time_limit_ms = kPatientDetectionMs;
    return facilities;
}

QString write_encoder_ffmpeg(const QString& dir, const QStringList& listed,
                             const QStringList& working) {
    // The doubled backslashes keep the listing on a single line of the script, where real line
    // breaks separate the commands.
    QString listing = QStringLiteral("Encoders:\\n V..... = Video\\n ------\\n");
    for (const QString& encoder : kSoftwareEncoders + listed)
        listing += QStringLiteral(" V....D %1    %1 encoder\\n").arg(encoder);
    // Both values go in with one arg() call, so a "%2" inside `dir` is not taken for a
    // placeholder.
    QString script =
        QStringLiteral("log %1/calls.log\nwhen -encoders\nout %2\nexit 0\n").arg(dir, listing);
    for (const QString& encoder : working)
        script += QStringLiteral("when -c:v %1\nexit 0\n").arg(encoder);
    // An encoder that is listed but not in `working` ends here, with exit code 1.
    script += QStringLiteral("otherwise\nerr Error while opening encoder\\n\nexit 1");
    return write_fake_program(dir, QStringLiteral("ffmpeg-detect"), script);
}
