#pragma once
// Message boxes, the input box, file dialogs and the clipboard behind one
// interface, so that tests can answer them. Handlers never call Qt dialogs directly.
#include <memory>
#include <optional>
#include <string>

namespace cdk {

class FileDialogUnit;

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Error };
// Closed: the box was closed without choosing a button (Esc, close box).
enum class MessageAnswer { Ok, Cancel, Yes, No, Closed };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Window thread: a box titled "信息：" without owner that blocks every window until answered.
  virtual MessageAnswer message_box(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon) = 0;
  // Any other thread: the same box, but it blocks only the calling thread; the windows stay usable.
  virtual MessageAnswer message_box_from_worker(const std::string& gbk_text, MessageButtons buttons,
                                                MessageIcon icon) = 0;
  // The typed text on OK, nothing on Cancel.
  virtual std::optional<std::string> input_box(const std::string& gbk_prompt, const std::string& gbk_title,
                                               const std::string& gbk_initial) = 0;
  // Shows the unit's dialog (its kind, filter and file name); the chosen path,
  // which also becomes the unit's file name, or nothing when cancelled.
  virtual std::optional<std::string> file_dialog(FileDialogUnit& unit) = 0;
  // Replaces the clipboard's content with the plain text.
  virtual void set_clipboard_text(const std::string& gbk_text) = 0;
};

Dialogs& dialogs();
// Replaces the program's dialogs (the window runtime installs the real ones at start).
void install_dialogs(std::unique_ptr<Dialogs> replacement);

// A message box from whichever thread calls: modal on the window thread, worker-only elsewhere.
MessageAnswer show_message(const std::string& gbk_text, MessageButtons buttons = MessageButtons::Ok,
                           MessageIcon icon = MessageIcon::None);
// The same for a UTF-8 text of the sources.
MessageAnswer show_message_utf8(std::string_view utf8_text, MessageButtons buttons = MessageButtons::Ok,
                                MessageIcon icon = MessageIcon::None);

// The real dialogs over Qt.
std::unique_ptr<Dialogs> make_qt_dialogs();

}  // namespace cdk
