// Saves a picture of the whole X screen, for the run command under a virtual display.
//   cdk_screenshot [--wait SECONDS] OUT.png
// With --wait it first waits, at most SECONDS, until something other than the
// bare background is on the screen and two grabs in a row agree, so the shot
// shows a window that has finished painting.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QImage grab_screen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return screen->grabWindow(0).toImage();
}

bool is_one_colour(const QImage& image) {
  if (image.isNull()) return true;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRgb first = rgb.pixel(0, 0);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (line[x] != first) return false;
    }
  }
  return true;
}

// True when a settled, non-blank screen was seen in time.
bool wait_for_content(double seconds) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
  QImage previous;
  while (clock::now() < deadline) {
    QImage current = grab_screen();
    if (!is_one_colour(current) && current == previous) return true;
    previous = std::move(current);
    QThread::msleep(200);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  double wait_seconds = 0;
  const char* out = nullptr;
  if (argc == 2) {
    out = argv[1];
  } else if (argc == 4 && std::strcmp(argv[1], "--wait") == 0) {
    wait_seconds = std::atof(argv[2]);
    out = argv[3];
  } else {
    std::fprintf(stderr, "usage: %s [--wait SECONDS] OUT.png\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "cdk_screenshot: DISPLAY is not set\n");
    return 1;
  }
  // The picture must come from the X server, whatever QT_QPA_PLATFORM says.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);

  if (wait_seconds > 0 && !wait_for_content(wait_seconds)) {
    std::fprintf(stderr, "cdk_screenshot: nothing settled on the screen within %g s; saving it as it is\n",
                 wait_seconds);
  }
  const QImage image = grab_screen();
  if (image.isNull() || image.width() == 0 || image.height() == 0) {
    std::fprintf(stderr, "cdk_screenshot: the screen grab is empty\n");
    return 1;
  }
  if (!image.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "cdk_screenshot: cannot save %s\n", out);
    return 1;
  }
  return 0;
}
