#pragma once
// Dialogs for tests: records every box, input box, file dialog and clipboard
// text, and answers with what the test queued (OK / Yes by default).
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ui/dialogs.h"
#include "runtime/ui/units.h"

namespace cdk::test {

struct ShownBox {
  std::string text;  // UTF-8, for readable assertions
  std::string gbk;   // the exact bytes shown
  MessageButtons buttons;
  MessageIcon icon;
  bool from_worker;
};

class ScriptedDialogs : public Dialogs {
 public:
  // Installs a fresh instance as the program's dialogs and returns it (owned by the runtime).
  static ScriptedDialogs& install();

  MessageAnswer message_box(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon) override;
  MessageAnswer message_box_from_worker(const std::string& gbk_text, MessageButtons buttons,
                                        MessageIcon icon) override;
  std::optional<std::string> input_box(const std::string& gbk_prompt, const std::string& gbk_title,
                                       const std::string& gbk_initial) override;
  std::optional<std::string> file_dialog(FileDialogUnit& unit) override;
  void set_clipboard_text(const std::string& gbk_text) override;

  // Answers for the next boxes, in order; when none is queued: Ok for OK boxes, Ok / Yes for questions.
  void queue_answer(MessageAnswer answer);
  // Input box answers (UTF-8), nothing for Cancel.
  void queue_input(std::optional<std::string> utf8_text);
  // File dialog answers (native path), nothing for Cancel.
  void queue_file(std::optional<std::string> path);
  // The next file dialog throws std::bad_alloc, as a handler out of memory would.
  void throw_from_next_file_dialog();
  // While held, boxes shown by workers block their worker until release_worker_boxes().
  void hold_worker_boxes();
  void release_worker_boxes();

  std::vector<ShownBox> boxes() const;
  std::vector<std::string> texts() const;  // UTF-8 texts of all boxes so far
  size_t box_count() const;
  struct InputAsked {
    std::string prompt, title, initial;  // UTF-8
  };
  std::vector<InputAsked> inputs_asked() const;
  struct FileAsked {
    FileDialogUnit::Kind kind;
    std::string filter, file_name;
  };
  std::vector<FileAsked> files_asked() const;
  std::optional<std::string> clipboard() const;  // GBK bytes last put there

 private:
  MessageAnswer record(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon, bool from_worker);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<ShownBox> boxes_;
  std::deque<MessageAnswer> answers_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<std::optional<std::string>> files_;
  std::vector<InputAsked> inputs_asked_;
  std::vector<FileAsked> files_asked_;
  std::optional<std::string> clipboard_;
  bool throw_from_file_dialog_ = false;
};

}  // namespace cdk::test
