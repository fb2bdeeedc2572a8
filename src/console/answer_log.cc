// The installed history of answers, if any.
#include "console/answer_log.h"

namespace console {
namespace {

AnswerLog* installed = nullptr;

}  // namespace

void InstallAnswerLog(AnswerLog* log) { installed = log; }

AnswerLog* CurrentAnswerLog() { return installed; }

}  // namespace console
