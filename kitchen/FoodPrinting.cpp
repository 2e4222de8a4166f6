#include "kitchen/FoodPrinting.h"

// Filled in with the report printing.
namespace galloran {

void cxButton1Click(BoardTab&) {}
void cxButton4Click(BoardTab&) {}
void cxButton2Click(BoardTab&) {}

} // namespace galloran
