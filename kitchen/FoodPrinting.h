#pragma once
// The three print buttons of the first tab: food stickers for the whole ward, for the
// ticked patients, and the ward's food list. They read the board's values, ask what the
// board does not hold in pick-one lists, take the template and its values from the
// kitchen layer (kitchen/core/FoodPrints.h) and print them.
namespace galloran
{

class BoardTab;

void cxButton1Click(BoardTab& board); // "พิมพ์สติกเกอร์ ทั้งหมด"
void cxButton4Click(BoardTab& board); // "พิมพ์สติกเกอร์ ที่เลือก"
void cxButton2Click(BoardTab& board); // "พิมพ์รายการอาหาร"

} // namespace galloran
