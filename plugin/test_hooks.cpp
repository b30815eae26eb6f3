// Test hooks of the corvane-testing.kpl build, read from the environment at every run:
//   CORVANE_TEST_FAIL_ALLOC=heights,frames  the named allocations fail
//   CORVANE_TEST_AUTOCLOSE=1                message boxes are answered and the dialog closed once shown,
//                                           each reported on stderr as a "corvane-test:" line
// The product library is built without this file and reads no environment variable of its own.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialog/makepath.h"
#include "dialog/path_box.h"
#include "plugin/run_sequence.h"
#include "terrain/flat_image.h"
#include "util/alloc_seam.h"

namespace {
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void AnswerModalWidgets()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        std::fprintf(stderr, "corvane-test: message: %s\n", box->text().toUtf8().constData());
        box->accept();
    } else if (auto* dialog = qobject_cast<TCreatePath*>(modal)) {
        if (!dialog->isVisible()) return;
        std::fprintf(stderr, "corvane-test: dialog shown: points %d generate %d save %d\n",
                     dialog->Model().PointCount(), dialog->Generate->isEnabled() ? 1 : 0,
                     dialog->Save->isEnabled() ? 1 : 0);
        dialog->close();
    }
}

void ReportMap(TCreatePath& dialog)
{
    std::fprintf(stderr, "corvane-test: platform %s\n", QGuiApplication::platformName().toUtf8().constData());
    const TFlatImage& image = *dialog.FlatImage;
    const QImage& bitmap = image.OffscreenBitmap();
    const QRgb first = bitmap.isNull() ? 0 : bitmap.pixel(0, 0);
    const QRgb last = bitmap.isNull() ? 0 : bitmap.pixel(bitmap.width() - 1, bitmap.height() - 1);
    std::fprintf(
        stderr, "corvane-test: map bitmap %dx%d image %d,%d %dx%d pathbox %d,%d %dx%d first #%06x last #%06x\n",
        bitmap.width(), bitmap.height(), image.x(), image.y(), image.width(), image.height(), dialog.PathBox->x(),
        dialog.PathBox->y(), dialog.PathBox->width(), dialog.PathBox->height(), first & 0xffffffu, last & 0xffffffu);
}
}  // namespace

void InstallTestHooks()
{
    const std::string failing = "," + Env("CORVANE_TEST_FAIL_ALLOC") + ",";
    SetAllocationFailHook(
        [failing](std::string_view what) { return failing.find("," + std::string(what) + ",") != std::string::npos; });

    const bool autoClose = Env("CORVANE_TEST_AUTOCLOSE") == "1";
    RunHooks().ApplicationReady = [autoClose] {
        static QTimer* timer = nullptr;
        if (!autoClose || timer) return;
        timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, &AnswerModalWidgets);
        timer->start(20);
    };
    RunHooks().MapReady = &ReportMap;
}
