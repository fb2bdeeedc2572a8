// The program-wide term table.
#include "topics/term_table.h"

namespace topics {

TermTable termTable;

}  // namespace topics

namespace topics {

void LoadTerms(DataFile&, std::int16_t) {}

}  // namespace topics
