// WaitKey: a blocking read, so that a program waiting for a key uses no CPU.
#include "dialogue/key_reader.h"

#include "console/console.h"
#include "console/program_end.h"
#include "text/code_page.h"

namespace dialogue {
namespace {

const console::SupportModuleFile kSupportModule;

}  // namespace

// Every byte, the second byte of an extended key too.
std::string WaitKey() { return text::UpperCased(console::WaitForKey()); }

}  // namespace dialogue
