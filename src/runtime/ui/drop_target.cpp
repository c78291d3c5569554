/*
 * Turns dropped data into a single signal: local files take precedence, and text counts only when
 * there are none. The static check applies the same conditions, so a window can refuse a drag
 * before delivery.
 */
#include "runtime/ui/drop_target.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <vector>

#include "runtime/ui/qt_text.h"

namespace cdk {
namespace {

std::vector<std::string> local_files(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data->hasUrls()) return paths;
  // URLs that are not local files, such as web links, are skipped.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  return paths;
}

}  // namespace

bool DropTarget::takes(const QMimeData* data) { return data && (!local_files(data).empty() || data->hasText()); }

void DropTarget::deliver(const QMimeData* data) {
  if (!data) return;
  std::vector<std::string> paths = local_files(data);
  if (paths.size() == 1) {
    emit files_dropped(paths.front());
  } else if (!paths.empty()) {
    std::string all;
    for (const std::string& p : paths) all += p + "\r\n";
    emit files_dropped(all);
  } else if (data->hasText()) {
    emit text_dropped(gbk_from_qt(data->text()));
  }
}

}  // namespace cdk
