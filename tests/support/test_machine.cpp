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
    return facilities;
}

QString write_encoder_ffmpeg(const QString& dir, const QStringList& listed,
                             const QStringList& working) {
    QString listing = QStringLiteral("'Encoders:' ' V..... = Video' ' ------'");
    for (const QString& encoder : kSoftwareEncoders + listed) {
        listing += QStringLiteral(" ' V....D %1    %1 encoder'").arg(encoder);
    }
    const QString body = QStringLiteral(R"(echo "$*" >> '%1/calls.log'
case " $* " in *" -encoders "*) printf '%s\n' %2; exit 0;; esac
for ok in %3; do case " $* " in *" -c:v $ok "*) exit 0;; esac; done
echo 'Error while opening encoder' >&2
exit 1)")
                             .arg(dir, listing, working.join(u' '));
    return write_fake_program(dir, QStringLiteral("ffmpeg-detect"), body);
}
