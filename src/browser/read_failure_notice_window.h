#pragma once
// "读取失败" once per operator action on the main window's lists, however many
// of the action's reads fail. An action that loads holds a ReadFailureNotice
// for its whole length; a notice made while another is held joins it, so
// only the outermost one speaks.
namespace cdk {

class ReadFailureNotice {
 public:
  ReadFailureNotice();
  // Forgets an untold failure when the outermost notice ends without finish()
  // (the action was cut short by an exception, which is told instead).
  ~ReadFailureNotice();
  ReadFailureNotice(const ReadFailureNotice&) = delete;
  ReadFailureNotice& operator=(const ReadFailureNotice&) = delete;

  // Marks the action that is held as having failed a read.
  static void read_failed();
  // At the end of the action: shows "读取失败" when this is the outermost
  // notice and a read failed since it was made; a joined notice says nothing.
  void finish();
};

}  // namespace cdk
