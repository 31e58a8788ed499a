/*
 * Checks VideoAnalyzer from three sides: media made by ffmpeg and read by the real ffprobe, fake
 * ffprobe programs with scripted answers, and JSON or plain values handed straight to the parsing
 * and formatting functions. The describe() overloads flatten a record into one line of text, so a
 * table row can state many expected fields at once. QtTest runs a slot ending in _data first to
 * fill the table, and the slot of the same name then runs once per row, reading the cells with
 * QFETCH. Tests that need the real tools begin with VTQ_REQUIRE_FFMPEG.
 */
#include "core/analyzer.h"
#include "file_faults.h"
#include "stdout_capture.h"
#include "test_media.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

using json = nlohmann::ordered_json;

// A JSON value as a test data cell. The value itself cannot be one on Windows: QtTest asks whether
// QDebug can print it, and json's catch-all conversion then meets Qt's QDebug operator for the
// incomplete MSG of windows.h.
struct JsonCell {
    json value;
};
// Makes the wrapper known to Qt's meta-type system, through which addColumn and QFETCH store the
// cell and check its type.
Q_DECLARE_METATYPE(JsonCell)

namespace {

// Without an argument the cell holds JSON null, which is how the null row of safe_int_data is
// written. The braces in the return initialise the struct's member, so the value moves in as it is
// and is not wrapped in a one-element array.
JsonCell cell(json value = {}) {
    return {std::move(value)};
}

// Three fixed decimals make 30000/1001 read 29.970, so a row tells it from 30 without comparing
// doubles. Rotation, pixel aspect and colours are not printed here; reads_how_the_picture_is_shown
// compares those.
QString describe(const std::optional<VideoStreamInfo>& video) {
    if (!video)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2x%3 %4fps %5")
        .arg(video->codec)
        .arg(video->width)
        .arg(video->height)
        .arg(video->fps, 0, 'f', 3)
        .arg(video->pixel_format);
}

// The sample rate is dumped as JSON so that its type stays visible: text keeps its quotes, as in
// "48000"Hz, while a number prints 44100Hz and a null prints nullHz. Converting it to an integer
// here would hide that the record keeps the value as it came.
QString describe(const std::optional<AudioStreamInfo>& audio) {
    if (!audio)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2Hz %3ch")
        .arg(audio->codec, QString::fromStdString(audio->sample_rate.dump()))
        .arg(audio->channels);
}

// The record's fields that a JSON document decides, on one line.
QString describe(const MediaInfo& info) {
    // A dash means that there is no such stream, while 0 means a stream without a usable bitrate.
    // The parameter is auto because the video and audio streams are different optional types.
    const auto stream_bitrate = [](const auto& stream) {
        return stream ? QString::number(stream->bitrate) : QStringLiteral("-");
    };
    // The 'g' format drops trailing zeros, so lengths read 12.5s or 0s. A record without a format
    // name prints null, which stays distinct from the word unknown that the parser gives when the
    // format member is there but names nothing.
    return QStringLiteral("%1s %2 | %3 | %4 | bitrates %5/%6/%7")
        .arg(info.duration, 0, 'g', 10)
        .arg(info.format.value_or(QStringLiteral("null")), describe(info.video_stream),
             describe(info.audio_stream))
        .arg(info.bitrate)
        .arg(stream_bitrate(info.video_stream), stream_bitrate(info.audio_stream));
}

// Probes path with the given program; returns the record and what the probe printed.
std::pair<std::optional<MediaInfo>, QString> probe_printing(const QString& program,
                                                            const QString& path) {
    // The capture has to exist before the probe runs and be taken after it, or the line printed on
    // failure would be missed. The record is therefore held in a variable first instead of being
    // built inside the return.
    StdoutCapture output;
    std::optional<MediaInfo> info = VideoAnalyzer(program).analyze_video(path);
    return {info, output.take()};
}

// Parsing the text sits inside the try as well, so a document that JSON itself refuses gives the
// same "error" as one that _parse_video_info rejects, and a row cannot tell the two apart. The
// path and the size of 0 are fillers that describe() does not print.
QString parse_and_describe(const QByteArray& document) {
    try {
        return describe(VideoAnalyzer::_parse_video_info(json::parse(document.toStdString()),
                                                         QStringLiteral("in.mp4"), 0));
    } catch (const std::exception&) {
        return QStringLiteral("error");
    }
}

// These lists are joined with + into one ffmpeg command line. Inputs must come before the encoder
// options, since ffmpeg applies an option to the next file named, and the order of the inputs
// gives the numbers that -map uses.
const QStringList video_320x240 = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1"};
const QStringList sine_mono = {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1"};
const QStringList x264 = {"-c:v", "libx264", "-preset", "ultrafast"};

} // namespace

// The class has no fields, so no test depends on what another left behind. Files go into a
// QTemporaryDir local to the slot, which removes them when the slot ends, also when a failed check
// returns early.
class TestAnalyzer : public QObject {
    Q_OBJECT

private slots:
    void probes_real_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<bool>("stream_bitrates"); // Matroska stores none per stream
        QTest::addColumn<bool>("timed");           // a raw stream has no duration nor bitrate

        // The format column holds the demuxer's list of names as ffprobe gives it, not the file's
        // extension: an .mp4 expects all six names here, and an .mkv expects matroska,webm.
        const QString mp4_names = "mov,mp4,m4a,3gp,3g2,mj2";
        const QString video = "h264 320x240 25.000fps yuv420p";
        const QString audio = "aac \"48000\"Hz 1ch";
        QTest::newRow("video and audio")
            << "clip.mp4" << video_320x240 + sine_mono + x264 + QStringList{"-c:a", "aac"}
            << mp4_names << video << audio << true << true;
        QTest::newRow("audio only")
            << "song.mp3" << sine_mono + QStringList{"-c:a", "libmp3lame"} << "mp3"
            << "none"
            << "mp3 \"48000\"Hz 1ch" << true << true;
        QTest::newRow("video only, NTSC rate")
            << "ntsc.mkv"
            << QStringList{"-f", "lavfi", "-i",
                           "testsrc2=size=320x240:rate=30000/1001:duration=1"} +
                   x264
            << "matroska,webm"
            << "h264 320x240 29.970fps yuv420p"
            << "none" << false << true;
        // Without the -map options ffmpeg would choose a single video stream for the output. The
        // second picture is 160x120 at 10 frames a second, so a probe that kept the last video
        // stream instead of the first would give a different text and fail the row.
        QTest::newRow("two video streams, then audio")
            << "two.mkv"
            << video_320x240 +
                   QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=1"} +
                   sine_mono + QStringList{"-map", "0", "-map", "1", "-map", "2"} + x264 +
                   QStringList{"-c:a", "aac"}
            << "matroska,webm" << video << audio << false << true;
        QTest::newRow("raw H.264 stream")
            << "raw.h264" << video_320x240 + x264 << "h264" << video << "none" << false << false;
    }
    void probes_real_files() {
        VTQ_REQUIRE_FFMPEG();
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(QString, format);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(bool, stream_bitrates);
        QFETCH(bool, timed);
        QTemporaryDir dir;
        const QString path = make_media(dir.path(), name, arguments);
        // An empty path means that no clip was made. Checking it here keeps a failure to produce
        // the input apart from a failure to probe it.
        QVERIFY(!path.isEmpty());

        const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(path);
        QVERIFY(info);
        QCOMPARE(info->file_path, path);
        QCOMPARE(info->file_size, QFileInfo(path).size());
        // Encoded streams seldom end exactly on the second: an AAC frame at 48 kHz holds 1024
        // samples, about 21 ms. The tolerance of 0.1 absorbs that. A row that is not timed expects
        // a length of 0 instead of a failed probe.
        QVERIFY2(std::abs(info->duration - (timed ? 1.0 : 0.0)) < 0.1,
                 qPrintable(QString::number(info->duration)));
        QCOMPARE(info->bitrate > 0, timed);
        QCOMPARE(info->format, format);
        QCOMPARE(describe(info->video_stream), video);
        QCOMPARE(describe(info->audio_stream), audio);
        // The value -1 marks a stream that is absent and is passed over, so an audio-only row
        // checks just its audio. A stream that is present must have a bitrate above 0 exactly when
        // the row says its container stores one; for the Matroska row with video alone, 0 is the
        // expected answer.
        for (const qint64 bitrate : {info->video_stream ? info->video_stream->bitrate : -1,
                                     info->audio_stream ? info->audio_stream->bitrate : -1}) {
            if (bitrate != -1)
                QCOMPARE(bitrate > 0, stream_bitrates);
        }
    }

    // Files from DVDs, camcorders and phones, and the awkward ones: each row is made by ffmpeg,
    // some then altered as real files come (a cover first, a track no decoder knows, a header
    // that lies about the length).
    void probes_the_files_people_have_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("alteration");
        QTest::addColumn<QString>("video");      // codec and size, or "none"
        QTest::addColumn<QString>("audio");      // codec, or "none"
        QTest::addColumn<double>("duration");    // seconds of content
        QTest::addColumn<QString>("left_out");   // undecodable_streams, joined
        QTest::addColumn<QString>("unreadable"); // undecodable_video, or empty

        const QStringList clip = video_320x240 + sine_mono;
        QTest::newRow("DVD MPEG-PS")
            << "dvd.vob" << clip + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2"} << ""
            << "mpeg2video 320x240"
            << "mp2" << 1.0 << ""
            << "";
        QTest::newRow("camcorder MPEG-TS")
            << "cam.m2ts" << clip + x264 + QStringList{"-c:a", "ac3"} << ""
            << "h264 320x240"
            << "ac3" << 1.0 << ""
            << "";
        QTest::newRow("phone 3GP")
            << "phone.3gp" << clip + QStringList{"-c:v", "mpeg4", "-c:a", "aac"} << ""
            << "mpeg4 320x240"
            << "aac" << 1.0 << ""
            << "";
        QTest::newRow("Ogg video")
            << "clip.ogv" << clip + QStringList{"-c:v", "libtheora", "-c:a", "libvorbis"} << ""
            << "theora 320x240"
            << "vorbis" << 1.0 << ""
            << "";
        QTest::newRow("ASF") << "clip.asf" << clip + QStringList{"-c:v", "wmv2", "-c:a", "wmav2"}
                             << ""
                             << "wmv2 320x240"
                             << "wmav2" << 1.0 << ""
                             << "";
        // Input 0 is the red picture, so the first -map makes it the first video stream. The x264
        // list sets the encoder for both pictures and -c:v:0 then overrides it with png for the
        // cover alone. A probe that took the first video stream would report png 300x300 instead
        // of the film.
        QTest::newRow("cover picture before the video")
            << "cover.mp4"
            << QStringList{"-f", "lavfi", "-i", "color=c=red:s=300x300:d=0.04"} + clip +
                   QStringList{"-map", "0", "-map", "1", "-map", "2"} + x264 +
                   QStringList{"-c:v:0", "png", "-disposition:v:0", "attached_pic", "-c:a", "aac"}
            << "cover first"
            << "h264 320x240"
            << "aac" << 1.0 << ""
            << "";
        // The next two rows show that unreadable tracks are reported in different places. Unknown
        // sound is listed in undecodable_streams as "audio". An unknown picture leaves that list
        // empty and puts its code in undecodable_video, in capitals: the file is given zzz1 and
        // the record must hold ZZZ1.
        QTest::newRow("audio no decoder knows")
            << "odd.mp4" << clip + x264 + QStringList{"-c:a", "aac"} << "unknown audio"
            << "h264 320x240"
            << "none" << 1.0 << "audio"
            << "";
        QTest::newRow("picture no decoder knows")
            << "odd.mp4" << clip + x264 + QStringList{"-c:a", "aac"} << "unknown video"
            << "none"
            << "aac" << 1.0 << ""
            << "ZZZ1";
        QTest::newRow("audio only") << "song.m4a" << sine_mono + QStringList{"-c:a", "aac"} << ""
                                    << "none"
                                    << "aac" << 1.0 << ""
                                    << "";
        // The clip lasts one second although its timestamps begin at ten. Taking the last
        // timestamp as the length would give about 11 and fall far outside the tolerance.
        QTest::newRow("timestamps from 10 s")
            << "late.mp4" << video_320x240 + x264 + QStringList{"-output_ts_offset", "10"} << ""
            << "h264 320x240"
            << "none" << 1.0 << ""
            << "";
        // The timescale explains the row's name: the largest 32-bit count, 4294967295, divided by
        // 30000 ticks a second is about 143166 seconds, a little under 40 hours. The expected
        // length is still the one second of real content, so the header's figure must not be taken
        // over.
        QTest::newRow("fragmented, header claiming 39 hours")
            << "frag.mp4"
            << video_320x240 + x264 +
                   QStringList{"-movflags", "frag_keyframe+empty_moov", "-video_track_timescale",
                               "30000"}
            << "long header"
            << "h264 320x240"
            << "none" << 1.0 << ""
            << "";
    }
    void probes_the_files_people_have() {
        VTQ_REQUIRE_FFMPEG();
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(QString, alteration);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(double, duration);
        QFETCH(QString, left_out);
        QFETCH(QString, unreadable);
        // Builds of ffmpeg differ in the encoders they carry, libtheora for example. Asking before
        // make_media turns a missing encoder into a skipped row; afterwards it would look like a
        // clip that could not be made, which fails the test.
        const QString missing = missing_encoder(arguments);
        if (!missing.isEmpty())
            QSKIP(
                qPrintable(QStringLiteral("this system's ffmpeg has no %1 encoder").arg(missing)));
        QTemporaryDir dir;
        const QString path = make_media(dir.path(), name, arguments);
        QVERIFY(!path.isEmpty());
        // Each replacement swaps four characters for four, so the sizes and offsets stored in the
        // MP4 boxes still hold. For the audio the esds box is renamed along with the sample entry,
        // because it describes the codec too. A row with an empty alteration probes the file just
        // as ffmpeg wrote it.
        if (alteration == "cover first")
            QVERIFY(move_cover_first(path));
        else if (alteration == "unknown audio")
            QVERIFY(replace_in_file(path, {{"mp4a", "zzz4"}, {"esds", "zzds"}}));
        else if (alteration == "unknown video")
            QVERIFY(replace_in_file(path, {{"avc1", "zzz1"}}));
        else if (alteration == "long header")
            QVERIFY(set_track_duration(path, 0xFFFFFFFF));

        const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(path);
        QVERIFY(info);
        // Only the codec and the size are compared here, without the frame rate and pixel format
        // that describe() would add, since the rows state just these.
        const QString described = info->video_stream ? QStringLiteral("%1 %2x%3")
                                                           .arg(info->video_stream->codec)
                                                           .arg(info->video_stream->width)
                                                           .arg(info->video_stream->height)
                                                     : QStringLiteral("none");
        QCOMPARE(described, video);
        QCOMPARE(info->audio_stream ? info->audio_stream->codec : QStringLiteral("none"), audio);
        QVERIFY2(std::abs(info->duration - duration) < 0.15,
                 qPrintable(QString::number(info->duration)));
        // An empty left_out column demands that no stream was dropped; several would be joined by
        // commas in their listed order. value_or makes an absent undecodable_video compare equal
        // to the empty cell, so the rows do not tell an unset code from an empty one.
        QCOMPARE(info->undecodable_streams.join(','), left_out);
        QCOMPARE(info->undecodable_video.value_or(QString()), unreadable);
    }

    // The first -map puts the captions at stream 0, so a parser that went by position instead of
    // by codec_type would miss the picture. No audio encoder is named, which leaves the choice to
    // ffmpeg's default for Matroska; that is why the audio is expected to be vorbis.
    void skips_a_leading_subtitle_stream() {
        VTQ_REQUIRE_FFMPEG();
        QTemporaryDir dir;
        QFile subtitles(dir.filePath("captions.srt"));
        QVERIFY(subtitles.open(QIODevice::WriteOnly));
        subtitles.write("1\n00:00:00,000 --> 00:00:00,900\nBonjour\n\n");
        // Closing writes the buffered text to disk; ffmpeg, a separate process, might otherwise
        // read an empty file.
        subtitles.close();
        const QString path = make_media(
            dir.path(), "captioned.mkv",
            QStringList{"-i", subtitles.fileName()} + video_320x240 + sine_mono +
                QStringList{"-map", "0", "-map", "1", "-map", "2", "-c:s", "srt"} + x264);
        QVERIFY(!path.isEmpty());

        const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(path);
        QVERIFY(info);
        QCOMPARE(describe(info->video_stream), QString("h264 320x240 25.000fps yuv420p"));
        QCOMPARE(describe(info->audio_stream), QString("vorbis \"48000\"Hz 1ch"));
    }

    // ffmpeg reads "-x.mp4" as an option and "concat:a|b.mp4" as a protocol unless told that
    // the argument is a file.
    void probes_names_that_look_like_options_or_protocols_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("leading dash") << "-clip.mp4";
#ifndef Q_OS_WIN // Windows file names hold neither ':' nor '|'
        QTest::newRow("protocol prefix") << "concat:a|b.mp4";
#endif
    }
    void probes_names_that_look_like_options_or_protocols() {
        VTQ_REQUIRE_FFMPEG();
        QFETCH(QString, name);
        QTemporaryDir dir;
        ClipSpec spec;
        spec.audio = false;
        const QString path = make_clip(dir.path(), name, spec);
        QVERIFY(!path.isEmpty());
        const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(path);
        QVERIFY(info);
        // The record must carry the path as the caller gave it, without the file: prefix that is
        // added for ffprobe's command line.
        QCOMPARE(info->file_path, path);
        QCOMPARE(describe(info->video_stream), QString("h264 320x240 25.000fps yuv420p"));
    }

    // The fake program writes the arguments it was started with to a file, one to a line, and
    // answers with an empty JSON object. That answer is enough for a successful probe: the record
    // is all defaults, with no format name and no streams.
    void hands_ffprobe_the_probe_arguments() {
        QTemporaryDir dir;
        const QString arguments_file = dir.filePath("arguments");
        const QString program = write_fake_program(
            dir.path(), "ffprobe", QStringLiteral("args %1\nout {}\\n").arg(arguments_file));
        const QString clip = dir.filePath("clip.mp4");
        // Opening for writing creates an empty file. It has to exist, because the analyzer refuses
        // a missing path before it starts any program, and no arguments would then be recorded.
        QFile(clip).open(QIODevice::WriteOnly);

        const std::optional<MediaInfo> info = VideoAnalyzer(program).analyze_video(clip);
        QVERIFY(info);
        QCOMPARE(describe(*info), QString("0s null | none | none | bitrates 0/-/-"));
        QFile written(arguments_file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The whole list is compared in order, so adding, dropping or moving an option fails the
        // test. The file: prefix on the last argument is what lets names such as -clip.mp4 be read
        // as files.
        QCOMPARE(QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"-v", "warning", "-print_format", "json", "-show_format",
                              "-show_streams", "file:" + clip}));
    }

    void reports_each_failure_on_one_line_data() {
        QTest::addColumn<QString>("program_body"); // empty: no program at all
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("whole_line"); // else the line begins so

        // A nonzero exit puts the status in parentheses, followed by what the program wrote as its
        // reason with the surrounding blanks removed. When nothing but blanks is left, a fixed
        // sentence stands in, which is why the first two rows expect the same line.
        QTest::newRow("status 1, silent")
            << "exit 1"
            << "Échec de l'analyse FFprobe (1): Code de retour non nul de ffprobe.\n"
            << true;
        QTest::newRow("status 1, blanks only")
            << "err  \\n\\t\nexit 1"
            << "Échec de l'analyse FFprobe (1): Code de retour non nul de ffprobe.\n"
            << true;
        QTest::newRow("status 2 with a reason")
            << "err   clip.mp4: Invalid data\\n\nexit 2"
            << "Échec de l'analyse FFprobe (2): clip.mp4: Invalid data\n"
            << true;
        // From here on just the start of the line is fixed, since the rest depends on which step
        // failed. A duration of N/A fails the whole probe, whereas reduces_the_document_data shows
        // a bitrate of N/A read as 0.
        QTest::newRow("not JSON") << "out hello\\n"
                                  << "Erreur analyse vidéo: " << false;
        QTest::newRow("duration N/A") << "out {\"format\": {\"duration\": \"N/A\"}}"
                                      << "Erreur analyse vidéo: " << false;
        QTest::newRow("infinite bitrate") << "out {\"format\": {\"bit_rate\": \"inf\"}}"
                                          << "Erreur analyse vidéo: " << false;
        QTest::newRow("crashed") << "crash"
                                 << "Erreur analyse vidéo: " << false;
        QTest::newRow("no program") << ""
                                    << "Erreur analyse vidéo: " << false;
    }
    void reports_each_failure_on_one_line() {
        QFETCH(QString, program_body);
        QFETCH(QString, line);
        QFETCH(bool, whole_line);
        QTemporaryDir dir;
        // The path used when the body is empty lies in the fresh folder, where nothing has created
        // it, so starting the program itself fails.
        const QString program = program_body.isEmpty()
                                    ? dir.filePath("no-such-ffprobe")
                                    : write_fake_program(dir.path(), "ffprobe", program_body);
        const QString clip = dir.filePath("clip.mp4");
        QFile(clip).open(QIODevice::WriteOnly);

        const auto [info, output] = probe_printing(program, clip);
        QVERIFY(!info);
        // Exactly one newline means that the failure is printed once and that a reason spanning
        // lines would not pass.
        QCOMPARE(output.count('\n'), 1);
        // Where only the beginning is known, the size check demands a reason after it: the prefix
        // and the newline alone would come to line.size() + 1, so anything longer holds at least
        // one more character.
        if (whole_line)
            QCOMPARE(output, line);
        else
            QVERIFY2(output.startsWith(line) && output.size() > line.size() + 1,
                     qPrintable(output));
    }

    void real_ffprobe_rejects_a_file_that_is_not_media() {
        VTQ_REQUIRE_FFMPEG();
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.mp4");
        // The name promises a video and the contents are plain text, so ffprobe has to fail on
        // what it reads. The file is closed before the probe so that the text is on disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("These are not the frames you are looking for.\n");
        file.close();
        const auto [info, output] = probe_printing("ffprobe", path);
        QVERIFY(!info);
        // ffprobe runs with -v warning, so its reason is kept.
        QVERIFY2(output.startsWith(QString("Échec de l'analyse FFprobe (1): ")),
                 qPrintable(output));
        QVERIFY2(output.contains(QString("Invalid data found when processing input")),
                 qPrintable(output));
        // The overload with an Outcome must explain the same failure in a form the program can act
        // on: the cause is DamagedSource, the exit status is 1, and ffprobe's own words are among
        // the last lines.
        Outcome failure;
        QVERIFY(!VideoAnalyzer().analyze_video(path, failure));
        QCOMPARE(failure.cause, FailureCause::DamagedSource);
        QCOMPARE(failure.exit_status, std::optional<int>(1));
        QVERIFY(failure.last_lines.join(u'\n').contains(QString("Invalid data found")));
    }

    void starts_no_process_for_a_missing_path() {
        QTemporaryDir dir;
        // The fake program would create this marker as its first act, so the marker's absence at
        // the end proves that no process was started. It would also answer with a usable {}, so a
        // probe that did start it would not fail by accident.
        const QString marker = dir.filePath("started");
        const QString program =
            write_fake_program(dir.path(), "ffprobe", "touch " + marker + "\nout {}\\n");
        const QString missing = dir.filePath("gone.mp4");
        const auto [info, output] = probe_printing(program, missing);
        QVERIFY(!info);
        QCOMPARE(output, "Fichier introuvable pour l'analyse: " + missing + "\n");
        QVERIFY(!QFile::exists(marker));
    }

    void starts_no_process_for_a_special_file_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line"); // %1 stands for the path where the line names it
        QTest::newRow("fifo") << "fifo"
                              << "Erreur analyse vidéo: Not a regular file";
        QTest::newRow("zero device") << "zero device"
                                     << "Erreur analyse vidéo: Not a regular file";
        QTest::newRow("socket") << "socket"
                                << "Erreur analyse vidéo: Not a regular file";
        QTest::newRow("directory") << "directory"
                                   << "Erreur analyse vidéo: Is a directory";
        // Links are judged by what they lead to. One that points at a fifo or a device is refused
        // like its target, and one that points nowhere is reported as a missing file, in the
        // wording used for a path that does not exist.
        QTest::newRow("link to fifo") << "link to fifo"
                                      << "Erreur analyse vidéo: Not a regular file";
        QTest::newRow("link to zero device") << "link to zero device"
                                             << "Erreur analyse vidéo: Not a regular file";
        QTest::newRow("dangling link") << "dangling link"
                                       << "Fichier introuvable pour l'analyse: %1";
    }
    void starts_no_process_for_a_special_file() {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString marker = dir.filePath("started");
        // The real ffprobe behind a marker, so that a regression shows what it does.
        const QString program = write_fake_program(dir.path(), "ffprobe",
                                                   "touch '" + marker + "'; exec ffprobe \"$@\"");
        const QString clip = dir.filePath("clip.mp4");
        // Not every system or user can create each of these kinds, so a kind that cannot be made
        // skips the row with its reason.
        if (!make_special(clip, kind))
            QSKIP(cannot_make_reason(kind).constData());
        // Opening a fifo for reading blocks until a writer appears, so a probe that wrongly opened
        // one could hang the run. The watchdog has to be in place before the probe, and the test
        // also fails if it had to step in.
        const FifoWatchdog watchdog(clip, 3000);
        const auto [info, output] = probe_printing(program, clip);
        QVERIFY(!info);
        QCOMPARE(output, QString(line).replace("%1", clip) + "\n");
        QVERIFY(!QFile::exists(marker));
        QVERIFY(!watchdog.fired());
    }

    void reduces_the_document_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("record"); // "error" when the probe fails

        const QByteArray h264 = R"({"codec_type": "video", "codec_name": "h264", "width": 1920,
            "height": 1080, "r_frame_rate": "30000/1001", "bit_rate": "5000000",
            "pix_fmt": "yuv420p"})";
        const QByteArray aac = R"({"codec_type": "audio", "codec_name": "aac",
            "sample_rate": "48000", "channels": 2, "bit_rate": "128000"})";
        const QString h264_text = "h264 1920x1080 29.970fps yuv420p";
        const QString aac_text = "aac \"48000\"Hz 2ch";
        // The format fragment must bring its own trailing comma. Passing an empty text leaves the
        // member out altogether, which is a different case from an empty object: the first gives a
        // null format name, the second gives unknown.
        const auto with_streams = [](const QByteArray& format, const QByteArray& streams) {
            return "{" + format + R"("streams": [)" + streams + "]}";
        };
        const QByteArray mp4 =
            R"("format": {"duration": "12.5", "bit_rate": "816040", "format_name": "mov,mp4"},)";

        QTest::newRow("video and audio") << with_streams(mp4, h264 + "," + aac)
                                         << "12.5s mov,mp4 | " + h264_text + " | " + aac_text +
                                                " | bitrates 816040/5000000/128000";
        QTest::newRow("no format member")
            << with_streams("", aac) << "0s null | none | " + aac_text + " | bitrates 0/-/128000";
        QTest::newRow("empty format member")
            << with_streams(R"("format": {},)", "") << "0s unknown | none | none | bitrates 0/-/-";
        QTest::newRow("bitrates N/A in any case, with blanks")
            << with_streams(R"("format": {"bit_rate": " n/A "},)",
                            R"({"codec_type": "audio", "bit_rate": "N/A"})")
            << "0s unknown | none | unknown 0Hz 0ch | bitrates 0/-/0";
        // Bitrates may come as text or as a number and are cut to whole units: "2e3" becomes 2000
        // and 1500.9 becomes 1500.
        QTest::newRow("bitrates that are not plain integers")
            << with_streams(R"("format": {"bit_rate": "2e3"},)",
                            R"({"codec_type": "audio", "bit_rate": 1500.9})")
            << "0s unknown | none | unknown 0Hz 0ch | bitrates 2000/-/1500";
        // The second video stream has no bitrate of its own, so the 5000000 in the result also
        // shows that the first stream's fields were not overwritten.
        QTest::newRow("video, video, audio")
            << with_streams("",
                            h264 + R"(, {"codec_type": "video", "codec_name": "mjpeg"}, )" + aac)
            << "0s null | " + h264_text + " | " + aac_text + " | bitrates 0/5000000/128000";
        QTest::newRow("second audio stream skipped")
            << with_streams(
                   "", aac + R"(, {"codec_type": "audio", "codec_name": "ac3", "channels": 6})")
            << "0s null | none | " + aac_text + " | bitrates 0/-/128000";
        // The last entry has a video codec's name but no codec_type, and must not be taken for a
        // video stream: the type alone decides.
        QTest::newRow("subtitle and data streams ignored")
            << with_streams("", R"({"codec_type": "subtitle", "codec_name": "subrip"},
                                   {"codec_type": "data"}, {"codec_name": "h264"})")
            << "0s null | none | none | bitrates 0/-/-";
        QTest::newRow("no streams member")
            << QByteArray("{}") << "0s null | none | none | bitrates 0/-/-";
        // A stream with nothing but its type still counts as present. Its fields take their
        // defaults and its bitrate prints 0, where an absent stream would print a dash.
        QTest::newRow("streams without members")
            << with_streams("", R"({"codec_type": "video"}, {"codec_type": "audio"})")
            << "0s null | unknown 0x0 0.000fps unknown | unknown 0Hz 0ch | bitrates 0/0/0";
        QTest::newRow("frame rate 0/0")
            << with_streams("", R"({"codec_type": "video", "r_frame_rate": "0/0"})")
            << "0s null | unknown 0x0 0.000fps unknown | none | bitrates 0/0/-";
        QTest::newRow("sample rate kept as it came")
            << with_streams("", R"({"codec_type": "audio", "sample_rate": 44100})")
            << "0s null | none | unknown 44100Hz 0ch | bitrates 0/-/0";
        // The sample rate is the exception among null members: it stays null in the record, while
        // the next row shows a null name, width, frame rate or pixel format replaced by its
        // default.
        QTest::newRow("null sample rate kept")
            << with_streams("", R"({"codec_type": "audio", "sample_rate": null})")
            << "0s null | none | unknown nullHz 0ch | bitrates 0/-/0";
        QTest::newRow("null members take the defaults")
            << with_streams(R"("format": {"format_name": null, "bit_rate": null},)",
                            R"({"codec_type": "video", "codec_name": null, "width": null,
                                "r_frame_rate": null, "pix_fmt": null})")
            << "0s unknown | unknown 0x0 0.000fps unknown | none | bitrates 0/0/-";
        QTest::newRow("duration as a number") << QByteArray(R"({"format": {"duration": 7.25}})")
                                              << "7.25s unknown | none | none | bitrates 0/-/-";

        // A duration that is present must be a finite number, with nothing after it when it is
        // text. Even null fails here, although a missing duration gives 0 and a null bitrate is
        // read as 0.
        for (const char* duration : {R"("N/A")", "null", R"("")", R"("inf")", R"("12 s")"})
            QTest::addRow("duration %s", duration)
                << QByteArray(R"({"format": {"duration": )") + duration + "}}"
                << "error";
        QTest::newRow("infinite format bitrate")
            << QByteArray(R"({"format": {"bit_rate": "-Infinity"}})") << "error";
        // The quoted value parses as JSON and fails later, when the text is turned into an
        // integer. The next row has the same number without quotes, which the JSON parser already
        // refuses because a double cannot hold it.
        QTest::newRow("infinite stream bitrate")
            << with_streams("", R"({"codec_type": "video", "bit_rate": "1e999"})") << "error";
        QTest::newRow("number too large for JSON")
            << with_streams("", R"({"codec_type": "video", "bit_rate": 1e999})") << "error";
        // Width is held to a stricter rule than the bitrates: digits inside quotes are refused,
        // not converted.
        QTest::newRow("width as text")
            << with_streams("", R"({"codec_type": "video", "width": "1920"})") << "error";
        // This is 2 to the power 32, which would turn into a width of 0 if it were cut to 32 bits.
        // The parser has to report it instead.
        QTest::newRow("width beyond int")
            << with_streams("", R"({"codec_type": "video", "width": 4294967296})") << "error";
        QTest::newRow("codec name as number")
            << with_streams("", R"({"codec_type": "audio", "codec_name": 86018})") << "error";
        QTest::newRow("stream that is not an object") << with_streams("", "7") << "error";
        QTest::newRow("streams as object")
            << QByteArray(R"({"streams": {"codec_type": "video"}})") << "error";
        QTest::newRow("format as list") << QByteArray(R"({"format": []})") << "error";
        QTest::newRow("document as list") << QByteArray("[]") << "error";
    }
    void reduces_the_document() {
        QFETCH(QByteArray, document);
        QFETCH(QString, record);
        QCOMPARE(parse_and_describe(document), record);
    }

    void reads_how_the_picture_is_shown_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("shown"); // size, pixel aspect, rotation, colours

        // Rotations are brought into the range from 0 up to 360, so -90 becomes 270. A quarter
        // turn also swaps the size, and 1280x720 is recorded as 720x1280, the way a viewer sees
        // it.
        QTest::newRow("phone, display matrix")
            << QByteArray(R"("width": 1280, "height": 720, "side_data_list": [
                   {"side_data_type": "Display Matrix", "rotation": -90}])")
            << "720x1280 1:1 rot 270 //";
        QTest::newRow("older file, rotate tag")
            << QByteArray(R"("width": 1920, "height": 1080, "tags": {"rotate": "90"})")
            << "1080x1920 1:1 rot 90 //";
        QTest::newRow("upside down keeps its size")
            << QByteArray(R"("width": 1920, "height": 1080, "side_data_list": [
                   {"side_data_type": "Display Matrix", "rotation": 180.0}])")
            << "1920x1080 1:1 rot 180 //";
        // The tag says 180 and the matrix says 90, so the swapped size and the angle both show
        // which one was used. The entry of another type placed first checks that the list is
        // searched and not just its first item read.
        QTest::newRow("the matrix wins over the tag")
            << QByteArray(R"("width": 640, "height": 480, "tags": {"rotate": "180"},
                   "side_data_list": [{"side_data_type": "Mastering"},
                                      {"side_data_type": "Display Matrix", "rotation": 90}])")
            << "480x640 1:1 rot 90 //";
        QTest::newRow("anamorphic DVD")
            << QByteArray(R"("width": 720, "height": 576, "sample_aspect_ratio": "64:45")")
            << "720x576 64:45 rot 0 //";
        // Turning the picture by a quarter exchanges the pixel's width and height as well, so
        // 64:45 becomes 45:64. Keeping 64:45 would stretch the turned picture along the wrong
        // axis.
        QTest::newRow("anamorphic and turned: the pixels turn too")
            << QByteArray(R"("width": 720, "height": 576, "sample_aspect_ratio": "64:45",
                   "tags": {"rotate": "270"})")
            << "576x720 45:64 rot 270 //";
        QTest::newRow("unknown aspect is square")
            << QByteArray(R"("width": 64, "height": 48, "sample_aspect_ratio": "0:1")")
            << "64x48 1:1 rot 0 //";
        QTest::newRow("HDR tags")
            << QByteArray(R"("width": 64, "height": 48, "color_transfer": "smpte2084",
                   "color_primaries": "bt2020", "color_space": "bt2020nc")")
            << "64x48 1:1 rot 0 smpte2084/bt2020/bt2020nc";
        // These members describe how the picture looks and a wrong kind of value counts as absent,
        // unlike a width given as text, which fails the probe.
        QTest::newRow("odd kinds read as untagged")
            << QByteArray(R"("width": 64, "height": 48, "sample_aspect_ratio": 2,
                   "color_transfer": 16, "tags": {"rotate": "sideways"}, "side_data_list": 3)")
            << "64x48 1:1 rot 0 //";
    }
    void reads_how_the_picture_is_shown() {
        QFETCH(QByteArray, stream);
        QFETCH(QString, shown);
        // Each row supplies only the stream's members without braces; the codec_type added here
        // makes it a video stream, so the optional read below is set.
        const json document =
            json::parse(R"({"streams": [{"codec_type": "video", )" + stream.toStdString() + "}]}");
        const MediaInfo info = VideoAnalyzer::_parse_video_info(document, "in.mp4", 0);
        const VideoStreamInfo& video = *info.video_stream;
        // The three colour names are joined by slashes, so a stream without colour tags ends in a
        // bare //.
        QCOMPARE(QStringLiteral("%1x%2 %3:%4 rot %5 %6/%7/%8")
                     .arg(video.width)
                     .arg(video.height)
                     .arg(video.sar_num)
                     .arg(video.sar_den)
                     .arg(video.rotation)
                     .arg(video.color_transfer, video.color_primaries, video.color_space),
                 shown);
    }

    // The codecs keep the order of the streams, with the video between them passed over. A
    // subtitle without a name still adds an entry, "unknown", so the list has one item per
    // subtitle stream.
    void lists_the_subtitle_codecs() {
        const json document = json::parse(R"({"streams": [
            {"codec_type": "subtitle", "codec_name": "hdmv_pgs_subtitle"},
            {"codec_type": "video", "codec_name": "h264"},
            {"codec_type": "subtitle", "codec_name": "subrip"},
            {"codec_type": "subtitle"}]})");
        const MediaInfo info = VideoAnalyzer::_parse_video_info(document, "in.mkv", 0);
        QCOMPARE(info.subtitle_codecs, (QStringList{"hdmv_pgs_subtitle", "subrip", "unknown"}));
    }

    void safe_int_data() {
        QTest::addColumn<JsonCell>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("null") << cell() << qint64(0);
        QTest::newRow("integer") << cell(816040) << qint64(816040);
        // The value is 1099511627776, too large for 32 bits, so a narrower step on the way to the
        // result would show.
        QTest::newRow("large unsigned") << cell(std::uint64_t(1) << 40) << (qint64(1) << 40);
        QTest::newRow("float truncated") << cell(1500.9) << qint64(1500);
        QTest::newRow("negative float toward zero") << cell(-3.9) << qint64(-3);
        QTest::newRow("NaN") << cell(std::nan("")) << qint64(0);
        QTest::newRow("text") << cell("1500.9") << qint64(1500);
        QTest::newRow("negative text") << cell(" -3.9 ") << qint64(-3);
        QTest::newRow("plus sign") << cell("+42") << qint64(42);
        QTest::newRow("exponent") << cell("2e3") << qint64(2000);
        // A number too small for a double becomes 0 without complaint, while one too large, such
        // as 1e400 in safe_int_fails_on_infinity_data, throws.
        QTest::newRow("tiny exponent") << cell("1e-999") << qint64(0);
        // The whole text has to be a number once the blanks around it are gone. Reading just the
        // leading digits would give 2000 here and 1 for "1,5" in the next row.
        QTest::newRow("with a unit") << cell("2000 kb/s") << qint64(0);
        QTest::newRow("decimal comma") << cell("1,5") << qint64(0);
        QTest::newRow("text NaN") << cell("nan") << qint64(0);
        QTest::newRow("empty text") << cell("") << qint64(0);
        QTest::newRow("blank text") << cell(" \t") << qint64(0);
        for (const char* word : {"N/A", " n/a ", "NA", "None", "NULL", "Unknown"})
            QTest::addRow("no value: '%s'", word) << cell(word) << qint64(0);
        QTest::newRow("array") << cell(json::array({5})) << qint64(0);
        QTest::newRow("object") << cell(json::object({{"v", 5}})) << qint64(0);
        // A boolean is not treated as a number, so true gives 0 and not 1.
        QTest::newRow("boolean") << cell(true) << qint64(0);
    }
    void safe_int() {
        QFETCH(JsonCell, value);
        QFETCH(qint64, expected);
        QCOMPARE(VideoAnalyzer::_safe_int(value.value), expected);
    }

    void safe_int_fails_on_infinity_data() {
        QTest::addColumn<JsonCell>("value");
        QTest::newRow("number") << cell(std::numeric_limits<double>::infinity());
        QTest::newRow("negative number") << cell(-std::numeric_limits<double>::infinity());
        QTest::newRow("text inf") << cell("inf");
        QTest::newRow("text -Infinity") << cell("-Infinity");
        QTest::newRow("text overflowing") << cell("1e400");
    }
    void safe_int_fails_on_infinity() {
        QFETCH(JsonCell, value);
        // Infinity has no integer value, and unlike NaN it is not turned into 0. The exception is
        // what makes the infinite bitrate rows of reduces_the_document_data end in "error".
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, VideoAnalyzer::_safe_int(value.value));
    }

    void parse_fps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fps");
        QTest::newRow("NTSC") << "30000/1001" << 30000.0 / 1001;
        QTest::newRow("PAL") << "25/1" << 25.0;
        QTest::newRow("0/0") << "0/0" << 0.0;
        QTest::newRow("zero denominator") << "25/0" << 0.0;
        // A zero denominator and an unreadable numerator both lead to 0, so a rate that cannot be
        // worked out never raises an error here.
        QTest::newRow("zero denominator, numerator not a number") << "x/0" << 0.0;
        QTest::newRow("no slash") << "24" << 24.0;
        QTest::newRow("fraction without slash") << "23.976" << 23.976;
        QTest::newRow("blanks around the pieces") << " 50 / 2 " << 25.0;
        // Only one slash is accepted. Stopping at the second would give 30 for a text that is not
        // a fraction.
        QTest::newRow("two slashes") << "30/1/1" << 0.0;
        QTest::newRow("numerator not a number") << "abc/1" << 0.0;
        QTest::newRow("denominator not a number") << "25/abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("infinite") << "inf/1" << 0.0;
        QTest::newRow("undefined") << "nan" << 0.0;
        QTest::newRow("decimal comma") << "29,97" << 0.0;
    }
    void parse_fps() {
        QFETCH(QString, text);
        QFETCH(double, fps);
        // QCOMPARE allows doubles a small relative difference, so 30000/1001 need not match to the
        // last bit. With an expected 0.0 that margin vanishes and only zero passes.
        QCOMPARE(VideoAnalyzer::_parse_fps(text), fps);
    }

    void formats_for_display_data() {
        QTest::addColumn<QString>("formatter");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The value becomes part of the row's name with 17 significant digits, enough to keep
        // neighbours such as 1048575 and 1048576 apart in the test output.
        const auto row = [](const char* formatter, double value, const char* text) {
            QTest::addRow("%s(%.17g)", formatter, value) << formatter << value << text;
        };
        row("duration", 0, "00:00:00");
        row("duration", 59.999, "00:00:59");
        row("duration", 3661.9, "01:01:01");
        row("duration", 86399, "23:59:59");
        // Hours are not wrapped into days and may take more than two digits.
        row("duration", 360000, "100:00:00");
        // The division rounds down: -1 second is hour -1 plus 3599 seconds, and those 3599 seconds
        // print as 59:59.
        row("duration", -1, "-1:59:59");
        row("duration", std::nan(""), "00:00:00");

        row("size", 0, "0.00 B");
        row("size", 1023, "1023.00 B");
        row("size", 1024, "1.00 KB");
        row("size", 1152, "1.12 KB"); // 1.125 exactly: the tie goes to the even digit
        row("size", 1408, "1.38 KB"); // 1.375 exactly
        row("size", 1536, "1.50 KB");
        // The unit is chosen before rounding. 1048575 is still below 1024 KB, so it stays in KB
        // even though 1023.999 then rounds up to 1024.00.
        row("size", 1048575, "1024.00 KB");
        row("size", 1048576, "1.00 MB");
        row("size", 32697600, "31.18 MB");
        row("size", 1073741824.0, "1.00 GB");
        row("size", 47279232000.0, "44.03 GB");
        row("size", 1099511627776.0, "1.00 TB");
        // TB is the largest unit, so the number in front of it keeps growing past 1023.
        row("size", 1125899906842624.0, "1024.00 TB");

        row("bitrate", 0, "0 kbps");
        // Ties go to the even digit here as well: 2.5 becomes 2, while 3.5 in the next row becomes
        // 4.
        row("bitrate", 2500, "2 kbps");
        row("bitrate", 3500, "4 kbps");
        row("bitrate", 128000, "128 kbps");
        // As with the sizes, the value picks its unit first: 999999 is below a million, so it
        // prints as 1000 kbps and not as 1.00 Mbps.
        row("bitrate", 999999, "1000 kbps");
        row("bitrate", 1000000, "1.00 Mbps");
        row("bitrate", 1005000, "1.00 Mbps"); // 1.005 is stored a little below
        row("bitrate", 4567000, "4.57 Mbps");
        row("bitrate", 50000000, "50.00 Mbps");
    }
    void formats_for_display() {
        QFETCH(QString, formatter);
        QFETCH(double, value);
        QFETCH(QString, text);
        if (formatter == "duration")
            QCOMPARE(VideoAnalyzer::format_duration(value), text);
        else if (formatter == "size")
            QCOMPARE(VideoAnalyzer::format_size(value), text);
        else
            QCOMPARE(VideoAnalyzer::format_bitrate(value), text);
    }

    // Qt applies the user's locale to the C library; nothing here may read or write "1,5".
    void ignores_a_french_locale() {
        VTQ_REQUIRE_FFMPEG();
        // setlocale returns a pointer to storage that a later call may overwrite. The QByteArray
        // copies the name now, so the old locale can still be restored at the end.
        const QByteArray previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
            QSKIP("the fr_FR.UTF-8 locale is not installed (scripts/install-deps.sh adds it)");
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // The locale belongs to the whole process, so later tests would inherit it. The guard runs
        // on each way out of the slot, including the early return of a failed check.
        const auto restore = qScopeGuard([&] {
            std::setlocale(LC_ALL, previous.constData());
            QLocale::setDefault(QLocale::c());
        });
        char c_library[16];
        std::snprintf(c_library, sizeof c_library, "%.1f", 1.5);
        QCOMPARE(QByteArray(c_library), QByteArray("1,5")); // the locale is in force

        QTemporaryDir dir;
        ClipSpec spec;
        // A length with a fraction is chosen on purpose: if the decimal point were not understood,
        // 1.5 would be read as 1 and miss the tolerance.
        spec.seconds = 1.5;
        const QString path = make_clip(dir.path(), "clip.mp4", spec);
        QVERIFY(!path.isEmpty());
        const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(path);
        QVERIFY(info);
        QVERIFY2(std::abs(info->duration - 1.5) < 0.1, qPrintable(QString::number(info->duration)));
        QCOMPARE(info->video_stream->fps, 25.0);

        // The remaining checks repeat known values under the French locale. Reading is covered by
        // 12.5, 30000/1001 and 29.97, where a parser expecting a comma would stop at the point,
        // and writing by the size and the bitrate, which must keep their points.
        QCOMPARE(parse_and_describe(R"({"format": {"duration": "12.5", "bit_rate": 1500.9}})"),
                 QString("12.5s unknown | none | none | bitrates 1500/-/-"));
        QCOMPARE(VideoAnalyzer::_parse_fps("30000/1001"), 30000.0 / 1001);
        QCOMPARE(VideoAnalyzer::format_size(1536), QString("1.50 KB"));
        QCOMPARE(VideoAnalyzer::format_bitrate(4567000), QString("4.57 Mbps"));
        QCOMPARE(VideoAnalyzer::_resolve_frame_rate(QString("29.97"), {}), 29.97);
    }
};

// This main function creates a QCoreApplication, so the tests run without a display. The moc file
// is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestAnalyzer)
#include "test_analyzer.moc"
