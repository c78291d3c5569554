#include "runtime/ui/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <future>
#include <mutex>

#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"
#include "runtime/ui/units.h"
#include "runtime/ui/window_thread.h"

namespace cdk {
namespace {

std::mutex& dialogs_mutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<Dialogs>& installed() {
  static std::unique_ptr<Dialogs> d;
  return d;
}

const QString& box_title() {
  static const QString t = QString::fromUtf8("信息：");
  return t;
}

QMessageBox::StandardButtons qt_buttons(MessageButtons b) {
  switch (b) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

MessageAnswer answer_of(int button) {
  switch (button) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::Closed;
  }
}

// The box has no parent and deletes itself once closed, so callers must not use the pointer after
// that.
QMessageBox* make_box(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon) {
  auto* box = new QMessageBox(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, box_title(),
                              qt_from_gbk(gbk_text), qt_buttons(buttons), nullptr);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

class QtDialogs final : public Dialogs {
 public:
  MessageAnswer message_box(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon) override {
    QPointer<QMessageBox> box = make_box(gbk_text, buttons, icon);
    box->setWindowModality(Qt::ApplicationModal);
    int result = box->exec();
    // The answer comes from the returned code alone, because the box is already deleted when exec
    // returns.
    return answer_of(result);
  }

  MessageAnswer message_box_from_worker(const std::string& gbk_text, MessageButtons buttons,
                                        MessageIcon icon) override {
    if (on_window_thread()) return message_box(gbk_text, buttons, icon);
    auto answer = std::make_shared<std::promise<MessageAnswer>>();
    std::future<MessageAnswer> future = answer->get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [gbk_text, buttons, icon, answer] {
          // A box that cannot be shown hands its failure to the waiting worker,
          // which would otherwise wait for good.
          try {
            QMessageBox* box = make_box(gbk_text, buttons, icon);
            box->setWindowModality(Qt::NonModal);
            QObject::connect(box, &QMessageBox::finished, box, [box, answer](int result) {
              QAbstractButton* clicked = box->clickedButton();
              answer->set_value(clicked ? answer_of(box->standardButton(clicked)) : answer_of(result));
            });
            box->show();
          } catch (...) {
            answer->set_exception(std::current_exception());
          }
        },
        Qt::QueuedConnection);
    return future.get();
  }

  std::optional<std::string> input_box(const std::string& gbk_prompt, const std::string& gbk_title,
                                       const std::string& gbk_initial) override {
    bool ok = false;
    QString text = QInputDialog::getText(nullptr, qt_from_gbk(gbk_title), qt_from_gbk(gbk_prompt), QLineEdit::Normal,
                                         qt_from_gbk(gbk_initial), &ok);
    // Only cancelling gives nothing: OK on an empty field returns an empty string.
    if (!ok) return std::nullopt;
    return gbk_from_qt(text);
  }

  std::optional<std::string> file_dialog(FileDialogUnit& unit) override {
    QString filter = qt_utf8(unit.filter);
    // "description|pattern" pairs become Qt's "description (pattern)" entries.
    QStringList parts = filter.split(u'|');
    QStringList entries;
    if (parts.size() >= 2) {
      // "Text|*.txt|All|*.*" becomes "Text (*.txt);;All (*.*)"; a last part without a partner is
      // dropped.
      for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    } else {
      entries << filter;
    }
    QString initial = QString::fromStdString(unit.file_name);
    QString chosen = unit.kind == FileDialogUnit::Kind::Save
                         ? QFileDialog::getSaveFileName(nullptr, QString(), initial, entries.join(QStringLiteral(";;")))
                         : QFileDialog::getOpenFileName(nullptr, QString(), initial, entries.join(QStringLiteral(";;")));
    // Cancelling leaves the unit's file name as it was.
    if (chosen.isEmpty()) return std::nullopt;
    unit.file_name = chosen.toStdString();
    return unit.file_name;
  }

  void set_clipboard_text(const std::string& gbk_text) override {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(qt_from_gbk(gbk_text));
  }
};

}  // namespace

// The lock covers the lookup and the first creation, not the use of the object: the reference is
// valid until install_dialogs replaces it.
Dialogs& dialogs() {
  std::lock_guard lock(dialogs_mutex());
  if (!installed()) installed() = make_qt_dialogs();
  return *installed();
}

// The previous object is destroyed here. Passing null makes the next dialogs() call create the Qt
// ones again.
void install_dialogs(std::unique_ptr<Dialogs> replacement) {
  std::lock_guard lock(dialogs_mutex());
  installed() = std::move(replacement);
}

MessageAnswer show_message(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon) {
  if (on_window_thread()) return dialogs().message_box(gbk_text, buttons, icon);
  return dialogs().message_box_from_worker(gbk_text, buttons, icon);
}

MessageAnswer show_message_utf8(std::string_view utf8_text, MessageButtons buttons, MessageIcon icon) {
  return show_message(gbk_from_utf8(utf8_text), buttons, icon);
}

std::unique_ptr<Dialogs> make_qt_dialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace cdk
