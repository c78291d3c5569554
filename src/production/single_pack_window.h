#pragma once
// The handlers of the batch window's single-pack form. Both generators run on
// the window thread and block it until their last statement has run.
namespace cdk {

class FormWindow;

// Binds the form's buttons and its codes field on a new batch window.
void bind_single_pack_handlers(FormWindow& batch);

// "加入物品": the seven list fields as a new last row of the item list.
void add_item_row();
// "删除物品": deletes the selected row.
void delete_item_row();
// The operator changed the codes field: one "1" per code in the counts, one
// "0" per code in the five other lists, and the note of how many codes.
void autofill_batch_item_fields();
// "生成序列号": codes whose item lists are the item list's rows joined.
void generate_from_item_list();
// "单量生成": refuses more than ten or an empty code, else generate_from_item_fields.
void check_and_generate_single();
// Codes whose item lists are the fields as typed.
void generate_from_item_fields();

}  // namespace cdk
