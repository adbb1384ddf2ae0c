// The verb table of kovahactl. Each verbs_<topic>.cpp registers its verbs with a static
// VerbRegistration, so adding a topic touches no other file.
//
// A verb gets the arguments after its own name and returns the exit status: 0 success,
// 1 failure (a usage error included). Output is for scripts: plain values, one per line, or
// key=value lines; failures go to standard error.
#ifndef KOVAHACTL_VERBS_H
#define KOVAHACTL_VERBS_H

#include <string>
#include <vector>

namespace kovahactl {

using Args = std::vector<std::string>;

struct Verb {
  const char *name;   // e.g. "conf"
  const char *usage;  // one line per form, e.g. "conf get TYPE|KEY [IDX]"
  const char *help;   // what it does, in a sentence or two
  int (*run)(const Args &args);
};

class VerbRegistration {
 public:
  explicit VerbRegistration(const Verb &verb);
};

const std::vector<Verb> &AllVerbs();

// Prints the usage of the named verb to standard error and returns 1.
int UsageError(const char *verb);

// Prints a yes/no answer (1 yes, anything else no) as 1 or 0; exits 0 for yes, 1 for no.
int Answer(int yes);

// Parses a decimal integer; false when the text is not entirely one.
bool ParseInt(const std::string &text, long *out);

// True when args holds the flag (e.g. "--json"); removes it.
bool TakeFlag(Args *args, const char *flag);

// Prints text as a JSON string literal (with quotes and escapes).
std::string JsonString(const std::string &text);

}  // namespace kovahactl

#endif
