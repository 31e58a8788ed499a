/*
 * Checks the names given to unfinished output files and the clean-up of those left by ended
 * programs. partial_output_path puts a process id and a random-looking tag into the target's name,
 * partial_file_owner reads the id back, and remove_stale_partial_files uses such names to decide
 * what to delete. The name tests pass a fixed id, while the clean-up test starts real child
 * processes to have one id that has ended and one that is still in use.
 */
#include "core/partial_files.h"
#include "core/platform/paths_platform.h"

#include "file_faults.h"
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// True only if all 7 bytes of "partial" were written, so a short write counts as a failure. The
// file closes when the function returns.
bool write_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("partial") == 7;
}

// A started fake program; the caller ends it.
qint64 start_program(QProcess& process, const QString& dir, const QString& name,
                     const QString& script) {
    // Waits without a time limit. 0 stands for a failed start, which is why the callers check that
    // the id is above 0.
    process.start(write_fake_program(dir, name, script), {});
    return process.waitForStarted(-1) ? process.processId() : 0;
}

} // namespace

class TestPartialFiles : public QObject {
    Q_OBJECT

private slots:
    void partial_output_keeps_folder_and_extension_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("pattern");
        // The name is the stem, then .partial-, the process id, a dash and six lower-case
        // hexadecimal digits, then the extension as it was written. The folder does not change, so
        // the partial file lies beside its target.
        QTest::newRow("plain") << "/videos/holiday_converted.mp4"
                               << R"(^/videos/holiday_converted\.partial-4242-[0-9a-f]{6}\.mp4$)";
        QTest::newRow("dots in the folder and the name")
            << "/a.b/c.d_converted.MKV"
            << R"(^/a\.b/c\.d_converted\.partial-4242-[0-9a-f]{6}\.MKV$)";
        QTest::newRow("no extension") << "clip"
                                      << R"(^clip\.partial-4242-[0-9a-f]{6}$)";
    }
    void partial_output_keeps_folder_and_extension() {
        QFETCH(QString, output);
        QFETCH(QString, pattern);
        const QString partial = partial_output_path(output, 4242);
        QVERIFY2(QRegularExpression(pattern).match(partial).hasMatch(), qPrintable(partial));
        // Round trip: the id put into the name must be read back from the bare file name.
        QCOMPARE(partial_file_owner(QFileInfo(partial).fileName()), std::optional<qint64>(4242));
    }

    // Names near the file systems' limit of 255: the partial's stem is shortened, a whole
    // character at a time, so that the partial can be made wherever its target can. On Windows
    // too it keeps to 255 bytes of UTF-8, which a share served from a Unix file system (and Wine)
    // counts: 120 accented letters are 240 bytes.
    void partial_output_fits_the_file_system_data() {
        QTest::addColumn<QString>("stem");
        // With .mp4 the target is 254 characters and fits, but .partial-4242- and the six-digit
        // tag add 20 more, making 274. The other two rows are 244 bytes with the extension and 264
        // with the addition, so each stem has to be shortened.
        QTest::newRow("ASCII, 250 characters") << QString(250, u'a');
        QTest::newRow("accented, 120 characters") << QString(120, QChar(0xE9));
        QTest::newRow("emoji, 60 of them") << QString::fromUtf8("\U0001F600").repeated(60);
    }
    void partial_output_fits_the_file_system() {
        QFETCH(QString, stem);
        QTemporaryDir dir;
        const QString partial = partial_output_path(dir.filePath(stem + ".mp4"), 4242);
        const QString name = QFileInfo(partial).fileName();
        QVERIFY2(platform_file_name_length(name) <= PLATFORM_LONGEST_FILE_NAME, qPrintable(name));
        QVERIFY2(name.toUtf8().size() <= PLATFORM_LONGEST_FILE_NAME, qPrintable(name));
        // 40 counts UTF-16 units, which is 20 whole emoji, so the prefix itself cuts no character
        // in half.
        QVERIFY(name.startsWith(stem.left(40)));
        QVERIFY(!name.toUtf8().contains("\xEF\xBF\xBD")); // no character cut in half
        QCOMPARE(partial_file_owner(name), std::optional<qint64>(4242));
        // Creating the file shows that the real file system takes the name, beyond what the
        // computed lengths say.
        QFile file(partial);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }

    // Without an id argument the name carries that of the running process.
    void partial_output_names_this_process() {
        const QString partial = partial_output_path(QStringLiteral("clip_converted.mp4"));
        QCOMPARE(partial_file_owner(partial),
                 std::optional<qint64>(QCoreApplication::applicationPid()));
    }

    // Each name misses one part of the pattern: an id above zero, a tag of exactly six lower-case
    // hexadecimal digits, or a stem before the first dot. Loosening the pattern would let the
    // clean-up delete files that belong to the user.
    void owner_only_in_partial_names_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("no pid") << "clip.partial-0a1b2c.mp4";
        QTest::newRow("zero pid") << "clip.partial-0-0a1b2c.mp4";
        QTest::newRow("short tag") << "clip.partial-12-0a1b.mp4";
        QTest::newRow("upper-case tag") << "clip.partial-12-0A1B2C.mp4";
        QTest::newRow("no stem") << ".partial-12-0a1b2c.mp4";
        QTest::newRow("plain video") << "clip_converted.mp4";
        QTest::newRow("word partial") << "clip.partial.mp4";
    }
    void owner_only_in_partial_names() {
        QFETCH(QString, name);
        QVERIFY(!partial_file_owner(name));
    }

    // What a killed program left goes; what a running instance writes, and anything that only
    // looks like a partial file, stays.
    void stale_partial_files_removed() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess ended;
        const qint64 ended_pid = start_program(ended, dir.path(), QStringLiteral("ended"), {});
        QVERIFY(ended_pid > 0);
        // Once the child has finished and been waited for, its id stands for a program that is
        // gone.
        QVERIFY(ended.waitForFinished(-1));
        QProcess other;
        // This child stays alive during the clean-up, but it is not an instance of this program. A
        // live id alone must therefore not protect a file.
        const qint64 other_pid = start_program(other, dir.path(), QStringLiteral("other"),
                                               QStringLiteral("sleep 60000"));
        QVERIFY(other_pid > 0);

        const QString videos = dir.filePath(QStringLiteral("videos"));
        QVERIFY(QDir().mkpath(videos));
        const auto in_videos = [&](const QString& name) {
            return QDir(videos).filePath(name);
        };
        const QString own = partial_output_path(in_videos(QStringLiteral("a_converted.mp4")));
        const QString dead =
            partial_output_path(in_videos(QStringLiteral("b_converted.mp4")), ended_pid);
        const QString foreign =
            partial_output_path(in_videos(QStringLiteral("c_converted.mkv")), other_pid);
        const QString bare = partial_output_path(in_videos(QStringLiteral("d")), ended_pid);
        const QString unrelated = in_videos(QStringLiteral("clip.partial.mp4"));
        for (const QString& path : {own, dead, foreign, bare, unrelated})
            QVERIFY(write_file(path));
        // A folder with a perfectly valid partial name: the clean-up may take files but not
        // folders.
        const QString folder = partial_output_path(in_videos(QStringLiteral("e.mp4")), ended_pid);
        QVERIFY(QDir().mkpath(folder));
        // Stays empty where links cannot be made, and the check at the end is then left out. The
        // link has a stale name but points to a file that must survive.
        QString link;
        if (links_possible()) {
            link = partial_output_path(in_videos(QStringLiteral("f.mp4")), ended_pid);
            QVERIFY(make_link(unrelated, link));
        }

        // The three are dead, foreign and bare. The other program is ended only after this call,
        // since its id has to be in use while the folder is cleaned.
        QCOMPARE(remove_stale_partial_files(videos), 3);
        other.kill();
        other.waitForFinished(-1);
        QVERIFY(QFileInfo::exists(own));
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(!QFileInfo::exists(foreign));
        QVERIFY(!QFileInfo::exists(bare));
        QVERIFY(QFileInfo::exists(unrelated));
        QVERIFY(QFileInfo(folder).isDir());
        if (!link.isEmpty())
            QVERIFY(QFileInfo(link).isSymLink());
    }

    void missing_folder_removes_nothing() {
        QTemporaryDir dir;
        QCOMPARE(remove_stale_partial_files(dir.filePath(QStringLiteral("gone"))), 0);
        // An empty path must not be taken for the current folder; it removes nothing and returns
        // 0, like a folder that does not exist.
        QCOMPARE(remove_stale_partial_files(QString()), 0);
    }
};

QTEST_GUILESS_MAIN(TestPartialFiles)
#include "test_partial_files.moc"
