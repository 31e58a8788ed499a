#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Small media files made by the real ffmpeg from its lavfi sources, for tests and benchmarks.

// Whether the tests may run the real ffmpeg and ffprobe. Linux builds require them (a missing
// one fails the tests that need it); a Windows build may come without them, and those tests then
// skip with VTQ_REQUIRE_FFMPEG. Test files that need them carry the CTest label "ffmpeg".
bool has_real_ffmpeg();

#define VTQ_REQUIRE_FFMPEG()                                                                       \
    do {                                                                                           \
        if (!has_real_ffmpeg())                                                                    \
            QSKIP("needs ffmpeg and ffprobe on the search path, and this system has none");        \
    } while (false)

// The first encoder that `arguments` name ("-c:v mpeg2video") and this system's ffmpeg lacks, or
// an empty string. The Windows ffmpeg the build bundles comes without some of Debian's.
QString missing_encoder(const QStringList& arguments);

struct ClipSpec {
    double seconds = 1.0;
    bool video = true;
    bool audio = true;
    QString size = QStringLiteral("320x240");
    int rate = 25;
    QStringList codec_args = {QStringLiteral("-c:v"),    QStringLiteral("libx264"),
                              QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                              QStringLiteral("-c:a"),    QStringLiteral("aac")};
};

// Writes dir/name (the extension picks the container) and returns its path; fails the current
// QtTest function (and returns an empty path) when ffmpeg cannot make it.
QString make_clip(const QString& dir, const QString& name, const ClipSpec& spec = {});

// The same for any file ffmpeg can write: `arguments` are its inputs and options, the output
// path comes last. For stream layouts ClipSpec does not cover (several video streams,
// subtitles).
QString make_media(const QString& dir, const QString& name, const QStringList& arguments);

// Gives the first track of an MP4 or MOV file a display rotation of `degrees` (ffprobe's sign:
// -90 for a phone held upright), as a phone's camera writes it into the track header. ffmpeg
// 5.1 offers no option that writes one.
bool set_display_rotation(const QString& path, int degrees);

// Replaces every occurrence of each `from` in the file by its `to` of the same length: a box or
// codec tag renamed makes a stream no decoder knows ("mp4a" and "esds" for the audio of an MP4).
bool replace_in_file(const QString& path, const QList<QPair<QByteArray, QByteArray>>& changes);

// Moves the MP4's user data (where a cover picture lives) before its tracks, as some taggers
// write it: the cover then comes first among the streams. The file's moov must follow its media.
bool move_cover_first(const QString& path);

// Sets the duration in the first track's media header (mdhd, version 0) to `units` of its time
// scale: a fragmented MP4 whose header claims 0xFFFFFFFF reads as about 39 hours.
bool set_track_duration(const QString& path, quint32 units);

// Puts the tests' fake tool into `dir` as the program `name` (name.exe on Windows; no dot in
// `name`), its behaviour `script` beside it (the commands are listed in fake_tool/fake_tool.cpp),
// and returns its path. For what a real ffmpeg cannot be made to show (exit codes, hangs, odd
// output).
QString write_fake_program(const QString& dir, const QString& name, const QString& script);

// The path of a program `name` in `dir` as this system spells it (name.exe on Windows).
QString program_path(const QString& dir, const QString& name);

// Whether the process `pid` still runs (one that has ended but is not yet reaped does not).
bool is_process_running(qint64 pid);

// Ends the process `pid` at once, if it still runs; for leaving no stray process behind.
void kill_process(qint64 pid);

// The number of running processes whose command name is `name` (as /proc shows it).
int count_processes_named(const QString& name);

// The same among the children of this test process only, so that tests running beside it do
// not count.
int count_child_processes_named(const QString& name);

// A plain picture of `size` written as `format` (a Qt format name) at dir/name; its path, or an
// empty path when Qt cannot write it.
QString write_plain_picture(const QString& dir, const QString& name, const char* format,
                            const QSize& size = QSize(40, 30));
