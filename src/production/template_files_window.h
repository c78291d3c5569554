#pragma once
// The batch window's template files: a readable file dropped on the window (or
// opened through the hidden "导入" item) replaces the template editor's content, and
// "导出CDK生成格式" writes the CDK table as a template file.
#include <string>

namespace cdk {

class FormWindow;

// Binds the drop target and the "导出" menu of a new batch window.
void bind_template_file_handlers(FormWindow& batch);

void import_template_file();
// dropped: the path of the one dropped file; a drop of several names no file,
// so, like any file that cannot be read, it leaves the editor and says "导入失败".
void on_template_file_dropped(const std::string& dropped);
// Text dropped on the window is not taken.
void on_text_dropped(const std::string& dropped);
void export_generation_templates();

}  // namespace cdk
