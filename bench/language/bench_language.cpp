// Times applying the built-in language text to eight windows against merely reading the same
// file with ProfileIni, in the same run, and prints both times per operation and their ratio.
// The target: apply / read <= 3. Also printed: the cost of writing and deleting "temp.lng"
// and of all three steps together, which the file system's create and unlink dominate.
//
//   bench_language [ROUNDS]   best of ROUNDS (default 5) rounds of 1,000 operations each side
//
// The windows hold a component for every key of the built-in text, as the program's do.

#include "LanguageApply.h"
#include "LanguageFile.h"
#include "MessageList.h"
#include "ProfileIni.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Operations = 1000;

// One window per section of the built-in text, a button, check box or label for each key.
std::vector<std::unique_ptr<QWidget>> makeWindows()
{
    std::vector<std::unique_ptr<QWidget>> windows;
    const ProfileIni ini(MessageList::builtInResourcePath());
    for (const QString &section : ini.sections()) {
        if (section == u"Language" || section == u"CustomMessages")
            continue;
        QWidget *window = section == LanguageApply::mainWindowName()
                              ? static_cast<QWidget *>(new QMainWindow)
                              : new QDialog;
        window->setObjectName(section);
        auto *body = new QWidget(window);
        auto *layout = new QVBoxLayout(body);
        for (const QString &key : ini.readSection(section)) {
            if (key == section)
                continue;
            QWidget *w = nullptr;
            if (key.endsWith(u"Btn"))
                w = new QPushButton(body);
            else if (key.endsWith(u"CB"))
                w = new QCheckBox(body);
            else
                w = new QLabel(body);
            w->setObjectName(key);
            layout->addWidget(w);
        }
        if (auto *main = qobject_cast<QMainWindow *>(window))
            main->setCentralWidget(body);
        windows.emplace_back(window);
    }
    return windows;
}

template <typename F> double bestMicroseconds(int rounds, F &&op)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Operations; ++i)
            op();
        best = std::min(best, double(timer.nsecsElapsed()) / 1000.0 / Operations);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const auto windows = makeWindows();
    MessageList messages;

    const QString readPath = dir.filePath(QStringLiteral("English.lng"));
    LanguageFile::writeBuiltInText(readPath);
    std::size_t sink = 0;
    const double read = bestMicroseconds(rounds, [&] {
        const ProfileIni ini(readPath);
        sink += ini.path().size();
    });
    const double parse = bestMicroseconds(rounds, [&] {
        const LanguageFile language(readPath);
        sink += language.messages().size();
    });
    const double apply =
        bestMicroseconds(rounds, [&] { LanguageApply::applyLanguageFile(readPath, messages); });
    const QString scratch = dir.filePath(QStringLiteral("scratch.lng"));
    const double writeDelete = bestMicroseconds(rounds, [&] {
        LanguageFile::writeBuiltInText(scratch);
        QFile::remove(scratch);
    });
    const double threeSteps = bestMicroseconds(
        rounds, [&] { LanguageApply::applyBuiltInLanguage(dir.path(), messages); });

    // Once: an export writes its file through a synced rename, a disk's pace, not a loop's.
    QElapsedTimer exportTimer;
    exportTimer.start();
    LanguageApply::exportCaptions(dir.filePath(QStringLiteral("captions.lng")));
    const double exportMs = double(exportTimer.nsecsElapsed()) / 1e6;

    int components = 0;
    for (QWidget *w : LanguageApply::programWindows())
        LanguageApply::forEachCaption(w, [&](QObject *, const auto &) { ++components; });
    std::printf("windows: %d, components with a caption: %d, messages: %d\n", int(windows.size()),
                components, int(messages.CustomMessages.size()));
    std::printf("read with ProfileIni:                  %7.1f us\n", read);
    std::printf("read into a LanguageFile:              %7.1f us\n", parse);
    std::printf(
        "apply the built-in text to the windows:%7.1f us  apply / read: %.2f (target <= 3)\n",
        apply, apply / read);
    std::printf("write and delete \"temp.lng\":          %7.1f us  (file system)\n", writeDelete);
    std::printf("all three steps (write, apply, delete):%7.1f us  steps / read: %.2f\n", threeSteps,
                threeSteps / read);
    std::printf("export the captions (once):            %7.1f ms\n", exportMs);
    if (sink == 0)
        std::printf("\n");
    return apply / read <= 3.0 ? 0 : 1;
}
