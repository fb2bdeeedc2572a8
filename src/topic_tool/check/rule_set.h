// The whole rule set of `check` over one data file as read, in one place,
// so that every verb that tells what check finds tells the same: the rules
// of check_rules.h and question_fit.h one after another.
#pragma once

#include <string>
#include <vector>

#include "topic_tool/check/check_rules.h"
#include "topic_tool/check/question_fit.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {

// The findings in the rules' order, and the tall question screens apart,
// in the order of their terms: a large topic can have one for nearly every
// term, and each is told from its numbers only as it is printed. A record
// cut off by a failure is left out of the rules on texts.
void ApplyRules(DataFileText& file, DataKind kind,
                std::vector<Finding>& findings,
                std::vector<TallQuestion>& tall);

// The words of a tall screen's finding, appended to `out`.
void AppendTallText(std::string& out, const TallQuestion& tall);

// What check finds in the topic file `topic`, read back just after it was
// written, told by the verb that wrote it: the finding check prints first,
// as check prints it, and how many it finds in all with the command that
// lists them. Returns how many findings were not told one by one, which
// the verb counts with its own.
int ReportTopicFindings(DataFileText& topic, Diagnostics& diagnostics);

}  // namespace topic_tool
