/*
 * Checks how the output lines of ffmpeg and ffprobe become a failure cause that the window can
 * word. Tables feed sample lines to recognise_cause and output_write_failed; a further test runs
 * fail_from_output, which fills an Outcome with the cause, the exit status and the last lines. The
 * final test ties the causes to the translation keys, so a cause added to all_causes needs a name
 * of its own and a sentence in both languages.
 */
#include "core/outcome.h"
#include "utils/translations.h"

#include <QTest>

// Lets a FailureCause travel in a QVariant, which is how the test table stores its columns and
// QFETCH reads them back.
Q_DECLARE_METATYPE(FailureCause)

// The causes recognised in ffmpeg's and ffprobe's output, each with a line as the installed
// programs print it.
class TestOutcome : public QObject {
    Q_OBJECT

private slots:
    void recognises_the_cause_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<FailureCause>("cause");
        QTest::addColumn<QString>("codec");
        // Rows that leave the codec out expect an empty one, so a codec reported by mistake fails
        // them too.
        const auto row = [](const char* tag, QStringList lines, FailureCause cause,
                            const char* codec = "") {
            QTest::newRow(tag) << lines << cause << QString::fromLatin1(codec);
        };
        // The error follows the statistics on the same line, so the message has to be found
        // anywhere in a line and not just at its start.
        row("disk full, on a statistics line",
            {"frame=    1 fps=0.0 q=4.7 size=      14kB time=00:00:00.04 bitrate=2794.0kbits/s "
             "speed=N/A    Error writing trailer of full/o.avi: No space left on device"},
            FailureCause::DiskFull);
        row("folder not writable", {"ro/clip_converted.mp4: Permission denied"},
            FailureCause::FolderNotWritable);
        row("read-only file system", {"out.mp4: Read-only file system"},
            FailureCause::FolderNotWritable);
        row("name too long", {"aaaa.mp4: File name too long"}, FailureCause::NameTooLong);
        row("picture too large for MPEG-4",
            {"[mpeg4 @ 0x55fc29924040] dimensions too large for MPEG-4",
             "Error initializing output stream 0:0 -- Error while opening encoder for output "
             "stream #0:0 - maybe incorrect parameters such as bit_rate, rate, width or height"},
            FailureCause::PictureTooLarge);
        // The second line is the same as in the picture-too-large row above; the line before it is
        // what tells the two causes apart.
        row("graphics encoder without its library, before the opening failure",
            {"[h264_nvenc @ 0x55dbb6d34300] Cannot load libcuda.so.1",
             "Error initializing output stream 0:0 -- Error while opening encoder for output "
             "stream #0:0 - maybe incorrect parameters such as bit_rate, rate, width or height"},
            FailureCause::HardwareEncoderFailed);
        row("graphics device",
            {"[AVHWDeviceContext @ 0x5581] Cannot load libcuda.so.1",
             "Device creation failed: -1."},
            FailureCause::HardwareEncoderFailed);
        row("encoder missing, named", {"Unknown encoder 'libfoo'"}, FailureCause::EncoderMissing,
            "libfoo");
        // The program prints "none" where it knows no codec. That word must not come out as a
        // codec name, hence the empty codec here and "hevc" in the next row.
        row("decoder of an unknown codec",
            {"Stream #0:0 -> #0:0 (? (?) -> mp3 (libmp3lame))",
             "Decoder (codec none) not found for input stream #0:0"},
            FailureCause::UndecodableSource);
        row("decoder of a named codec", {"Decoder (codec hevc) not found for input stream #0:0"},
            FailureCause::UndecodableSource, "hevc");
        row("damaged source",
            {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55a995714880] moov atom not found",
             "junk.mp4: Invalid data found when processing input"},
            FailureCause::DamagedSource);
        row("truncated header", {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5577] error reading header"},
            FailureCause::DamagedSource);
        // The order of the lines does not decide: the invalid data comes first, yet the full disk
        // reported after it is the cause to show.
        row("the full disk goes before the write error it causes",
            {"[mp4 @ 0x1] Invalid NAL unit size", "Error closing file: No space left on device"},
            FailureCause::DiskFull);
        row("nothing known", {"Conversion failed!", "Press [q] to stop, [?] for help"},
            FailureCause::Unrecognised);
        row("no lines", {}, FailureCause::Unrecognised);
    }
    void recognises_the_cause() {
        QFETCH(QStringList, lines);
        QFETCH(FailureCause, cause);
        QFETCH(QString, codec);
        const RecognisedCause recognised = recognise_cause(lines);
        QCOMPARE(recognised.cause, cause);
        QCOMPARE(recognised.codec, codec);
    }

    void tells_a_failed_write_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("failed");
        QTest::newRow("trailer, after the statistics")
            << "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=N/A"
               "    Error writing trailer of f2/o.mp4: No space left on device"
            << true;
        QTest::newRow("closing") << "Error closing file f2/o.mkv: No space left on device" << true;
        QTest::newRow("a packet") << "av_interleaved_write_frame(): No space left on device"
                                  << true;
        // Has the word "error" but concerns reading the source, so matching on that word alone
        // would be too wide.
        QTest::newRow("a damaged frame is no write error")
            << "[h264 @ 0x1] error while decoding MB 3 4, bytestream -5" << false;
        QTest::newRow("the statistics")
            << "video:86kB audio:0kB subtitle:0kB other streams:0kB" << false;
    }
    void tells_a_failed_write() {
        QFETCH(QString, line);
        QFETCH(bool, failed);
        // An unrelated line goes first, so the check has to look past the start of the list.
        QCOMPARE(output_write_failed({QStringLiteral("Stream mapping:"), line}), failed);
    }

    void a_failure_keeps_the_last_lines_and_the_status() {
        // 61 lines in all, with the telling one at the end. The list must be longer than
        // Outcome::LAST_LINES_KEPT for the size check below to show that lines were dropped from
        // the front.
        QStringList lines;
        for (int i = 1; i <= 60; ++i)
            lines << QStringLiteral("line %1").arg(i);
        lines << QStringLiteral("out.mp4: No space left on device");
        Outcome outcome;
        outcome.output_path = QStringLiteral("out.mp4");
        fail_from_output(outcome, lines, 1);
        QVERIFY(outcome.failed());
        QCOMPARE(outcome.cause, FailureCause::DiskFull);
        QCOMPARE(outcome.exit_status, std::optional<int>(1));
        QCOMPARE(outcome.last_lines.size(), Outcome::LAST_LINES_KEPT);
        QCOMPARE(outcome.last_lines.last(), lines.last());
        QCOMPARE(outcome.output_path, QStringLiteral("out.mp4"));
    }

    // The window words a cause by its name: each has its own, and a sentence in both
    // languages.
    void every_cause_has_a_name_and_a_sentence() {
        // A set drops duplicates, so two causes sharing a name leave it smaller than all_causes()
        // and the size comparison fails.
        QSet<QString> names;
        for (const FailureCause cause : all_causes()) {
            const QString key = QStringLiteral("cause_") + cause_name(cause);
            names.insert(key);
            for (const char* language : {"en", "fr"})
                QVERIFY2(TranslationManager::TRANSLATIONS.at(language).count(key), qPrintable(key));
        }
        QCOMPARE(names.size(), static_cast<qsizetype>(all_causes().size()));
        // The comparison above would also hold for a list that left causes out. This one sets a
        // floor on its length, taken from the numeric value of DamagedSource.
        QVERIFY(names.size() > static_cast<int>(FailureCause::DamagedSource));
    }
};

QTEST_GUILESS_MAIN(TestOutcome)
#include "test_outcome.moc"
