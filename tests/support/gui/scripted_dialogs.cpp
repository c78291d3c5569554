#include "support/gui/scripted_dialogs.h"

#include <new>
#include <utility>

#include "runtime/gbk_text.h"
#include "runtime/ui/units.h"

namespace cdk::test {

ScriptedDialogs& ScriptedDialogs::install() {
  auto owned = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs& d = *owned;
  install_dialogs(std::move(owned));
  // Moving the unique_ptr does not move the object, so the reference stays good for as long as the
  // runtime keeps this instance.
  return d;
}

MessageAnswer ScriptedDialogs::record(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon,
                                      bool from_worker) {
  std::unique_lock lock(mutex_);
  // Recorded before the wait, so a test can see a held box in boxes() while its worker is still
  // blocked.
  boxes_.push_back({utf8_from_gbk(gbk_text), gbk_text, buttons, icon, from_worker});
  // The wait gives up the mutex, which lets the test queue an answer in the meantime; it is picked
  // up after the release.
  if (from_worker) released_.wait(lock, [this] { return !held_; });
  if (!answers_.empty()) {
    MessageAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

MessageAnswer ScriptedDialogs::message_box(const std::string& gbk_text, MessageButtons buttons, MessageIcon icon) {
  return record(gbk_text, buttons, icon, false);
}

MessageAnswer ScriptedDialogs::message_box_from_worker(const std::string& gbk_text, MessageButtons buttons,
                                                       MessageIcon icon) {
  return record(gbk_text, buttons, icon, true);
}

std::optional<std::string> ScriptedDialogs::input_box(const std::string& gbk_prompt, const std::string& gbk_title,
                                                      const std::string& gbk_initial) {
  std::lock_guard lock(mutex_);
  inputs_asked_.push_back({utf8_from_gbk(gbk_prompt), utf8_from_gbk(gbk_title), utf8_from_gbk(gbk_initial)});
  if (inputs_.empty()) return std::nullopt;
  auto a = inputs_.front();
  inputs_.pop_front();
  // A queued nullopt is a scripted Cancel and uses up its place in the queue.
  if (!a) return std::nullopt;
  return gbk_from_utf8(*a);
}

std::optional<std::string> ScriptedDialogs::file_dialog(FileDialogUnit& unit) {
  std::lock_guard lock(mutex_);
  files_asked_.push_back({unit.kind, unit.filter, unit.file_name});
  if (std::exchange(throw_from_file_dialog_, false)) throw std::bad_alloc();
  if (files_.empty()) return std::nullopt;
  auto a = files_.front();
  files_.pop_front();
  if (a) unit.file_name = *a;
  return a;
}

void ScriptedDialogs::set_clipboard_text(const std::string& gbk_text) {
  std::lock_guard lock(mutex_);
  clipboard_ = gbk_text;
}

void ScriptedDialogs::queue_answer(MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}
void ScriptedDialogs::queue_input(std::optional<std::string> utf8_text) {
  std::lock_guard lock(mutex_);
  inputs_.push_back(std::move(utf8_text));
}
void ScriptedDialogs::queue_file(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(path));
}
void ScriptedDialogs::throw_from_next_file_dialog() {
  std::lock_guard lock(mutex_);
  throw_from_file_dialog_ = true;
}
void ScriptedDialogs::hold_worker_boxes() {
  std::lock_guard lock(mutex_);
  held_ = true;
}
void ScriptedDialogs::release_worker_boxes() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

std::vector<ShownBox> ScriptedDialogs::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}
std::vector<std::string> ScriptedDialogs::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> t;
  for (const auto& b : boxes_) t.push_back(b.text);
  return t;
}
size_t ScriptedDialogs::box_count() const {
  std::lock_guard lock(mutex_);
  return boxes_.size();
}
std::vector<ScriptedDialogs::InputAsked> ScriptedDialogs::inputs_asked() const {
  std::lock_guard lock(mutex_);
  return inputs_asked_;
}
std::vector<ScriptedDialogs::FileAsked> ScriptedDialogs::files_asked() const {
  std::lock_guard lock(mutex_);
  return files_asked_;
}
std::optional<std::string> ScriptedDialogs::clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

}  // namespace cdk::test
