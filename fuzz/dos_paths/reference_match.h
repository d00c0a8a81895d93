// A reference of the host's DOS wildcard rules, written apart from the host's own
// matcher: name and pattern are split at their last '.', each pattern field is
// expanded into a template as wide as the wider of the two fields ('*' fills the rest
// with '?'), and the template is compared position by position through a rule table.
#pragma once

#include <string_view>

// True when name matches pattern, ignoring ASCII case. Neither holds a NUL byte.
bool referenceMatch(std::string_view name, std::string_view pattern);

// False when the reference disagrees with the host rules' own examples.
bool referenceKnowsTheExamples();
