#pragma once
// The never-visible drop target of a form: files or text dropped anywhere on
// its window arrive here (the window accepts the drops and hands them over,
// since no unit of such a window takes a drop itself).
#include <QWidget>

#include <string>

class QMimeData;

namespace cdk {

class DropTarget : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

  // Whether the data is something the target takes: files or text.
  static bool takes(const QMimeData* data);
  // Raises files_dropped or text_dropped for the data.
  void deliver(const QMimeData* data);

 signals:
  // One file: its path (native encoding). Several at once: every path followed by CR LF.
  void files_dropped(const std::string& paths);
  void text_dropped(const std::string& gbk_text);
};

}  // namespace cdk
