// The program's load of a topic file as its main loop does it, which the
// benchmarks measure and compare others with.
#pragma once

#include <cstdint>
#include <string>

#include "topics/data_file.h"
#include "topics/table.h"
#include "topics/term_table.h"

inline void LoadTopicFile(const std::string& name) {
  topics::DataFile file;
  topics::OpenDataFile(file, name);
  std::int16_t termCount = topics::ReadIntegerField(file);
  topics::termTable.terms = topics::MakeViewTable(termCount);
  topics::termTable.definitions = topics::MakeViewTable(termCount);
  topics::TermOrder order = topics::MakeTable<std::int16_t>(termCount);
  topics::LoadTerms(file, termCount);
  topics::CloseDataFile(file);
}
