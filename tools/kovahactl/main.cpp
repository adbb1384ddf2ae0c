// kovahactl VERB [ARGS...]: parses, calls one exported function, prints.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "verbs.h"

namespace kovahactl {
namespace {

std::vector<Verb> &Table() {
  static std::vector<Verb> verbs;
  return verbs;
}

const Verb *Find(const std::string &name) {
  for (const Verb &v : Table())
    if (name == v.name) return &v;
  return nullptr;
}

void PrintVerb(FILE *out, const Verb &v) {
  std::fprintf(out, "%s\n    %s\n", v.usage, v.help);
}

int Help(const char *verb) {
  if (verb != nullptr) {
    const Verb *v = Find(verb);
    if (v == nullptr) {
      std::fprintf(stderr, "kovahactl: no such verb: %s\n", verb);
      return 1;
    }
    PrintVerb(stdout, *v);
    return 0;
  }
  std::printf("usage: kovahactl VERB [ARGS...]\n       kovahactl help [VERB] | VERB --help\n\nverbs:\n");
  for (const Verb &v : Table()) PrintVerb(stdout, v);
  return 0;
}

}  // namespace

VerbRegistration::VerbRegistration(const Verb &verb) { Table().push_back(verb); }

const std::vector<Verb> &AllVerbs() { return Table(); }

int UsageError(const char *verb) {
  const Verb *v = Find(verb);
  std::fprintf(stderr, "usage: kovahactl %s\n", v != nullptr ? v->usage : verb);
  return 1;
}

int Answer(int yes) {
  std::printf("%d\n", yes == 1 ? 1 : 0);
  return yes == 1 ? 0 : 1;
}

bool ParseInt(const std::string &text, long *out) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = value;
  return true;
}

bool TakeFlag(Args *args, const char *flag) {
  for (auto it = args->begin(); it != args->end(); ++it) {
    if (*it == flag) {
      args->erase(it);
      return true;
    }
  }
  return false;
}

std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace kovahactl

int main(int argc, char **argv) {
  using namespace kovahactl;
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return Help(nullptr);
  if (std::strcmp(argv[1], "help") == 0) return Help(argc > 2 ? argv[2] : nullptr);
  const Verb *verb = Find(argv[1]);
  if (verb == nullptr) {
    std::fprintf(stderr, "kovahactl: no such verb: %s (try kovahactl --help)\n", argv[1]);
    return 1;
  }
  Args args(argv + 2, argv + argc);
  if (TakeFlag(&args, "--help") || TakeFlag(&args, "-h")) return Help(verb->name);
  return verb->run(args);
}
