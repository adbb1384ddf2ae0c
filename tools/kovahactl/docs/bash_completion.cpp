// SPDX-License-Identifier: LGPL-2.1-or-later
// The bash completion of kovahactl, written from the verb table: the verbs, each verb's
// options, and for each operand what its synopsis puts there: the fixed words of a
// subcommand, node words where a NODE goes, configuration types or the verb's own words
// where a TYPE or KIND goes, file names where a PATH goes.
#include "docs/bash_completion.h"

#include <set>
#include <sstream>

#include "facts/conf_types.h"
#include "run/invocation.h"
#include "run/verb_table.h"
#include "verbs/node_words.h"

namespace kovahactl {
namespace {

std::vector<std::string> Split(const std::string &text, const std::string &by) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string Joined(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

bool IsLiteral(const std::string &token) { return !token.empty() && token[0] >= 'a' && token[0] <= 'z'; }

// The operands of each form of the synopsis ("constraint add|remove|has NODE KIND |
// constraint any NODE": {{"add|remove|has", "NODE", "KIND"}, {"any", "NODE"}}), without
// the verb's name, options and brackets.
std::vector<std::vector<std::string>> Forms(const Verb &verb) {
  std::vector<std::vector<std::string>> forms;
  for (const std::string &form : Split(verb.synopsis, " | ")) {
    std::istringstream words(form);
    std::string token;
    std::vector<std::string> operands;
    words >> token;  // the verb's name
    while (words >> token) {
      if (token.rfind("[-", 0) == 0) continue;
      if (token.front() == '[') token = token.substr(1, token.size() - 2);
      operands.push_back(token);
    }
    forms.push_back(operands);
  }
  return forms;
}

// The words that go where the token stands; "FILES" for file names.
std::string Candidates(const Verb &verb, const std::string &token, const std::set<std::string> &literals) {
  if (IsLiteral(token)) return Joined(Split(token, "|"));
  if (token == "NODE") return Joined(NodeWords());
  if (token == "PATH") return "FILES";
  if (token == "TYPE" && (verb.kinds & kTakesConfType) != 0) {
    std::string types;
    for (int t = 0; t < HA_CONF_INVALID; ++t)
      types += std::string(types.empty() ? "" : " ") + kovaha::kConfTypes[t].name;
    return types;
  }
  if (token == "TYPE" || token == "KIND") {
    std::vector<std::string> own;
    std::istringstream words(verb.kindWords);
    for (std::string w; words >> w;)
      if (literals.count(w) == 0) own.push_back(w);
    return Joined(own);
  }
  return "";
}

// One case pattern per operand: "VERB:N:SUB", N the operands typed before it, SUB the first
// one ("*" for the first operand, or when the form's first operand is no fixed word). The
// forms that share a pattern (the subcommands in first place) share its case.
void WriteVerbCases(FILE *out, const Verb &verb) {
  const auto forms = Forms(verb);
  std::set<std::string> literals;
  for (const auto &form : forms)
    for (const std::string &token : form)
      if (IsLiteral(token))
        for (const std::string &w : Split(token, "|")) literals.insert(w);
  std::vector<std::pair<std::string, std::string>> cases;  // pattern, words; in order
  for (const auto &form : forms) {
    for (size_t n = 0; n < form.size(); ++n) {
      const std::string words = Candidates(verb, form[n], literals);
      if (words.empty()) continue;
      std::string pattern;
      if (n == 0 || !IsLiteral(form[0])) {
        pattern = std::string(verb.name) + ":" + std::to_string(n) + ":*";
      } else {
        for (const std::string &sub : Split(form[0], "|"))
          pattern += (pattern.empty() ? "" : "|") + std::string(verb.name) + ":" + std::to_string(n) + ":" + sub;
      }
      auto same = cases.begin();
      while (same != cases.end() && same->first != pattern) ++same;
      if (same == cases.end()) {
        cases.emplace_back(pattern, words);
      } else if (words != "FILES" && same->second != "FILES") {
        same->second += " " + words;
      }
    }
  }
  for (const auto &c : cases) std::fprintf(out, "      %s) words=\"%s\" ;;\n", c.first.c_str(), c.second.c_str());
}

std::string OptionWords(const Verb &verb) {
  std::string words;
  for (const Option &o : VerbOptions(verb)) {
    if (o.letter != 0) words += std::string(" -") + o.letter;
    words += std::string(" --") + o.name;
  }
  return words.substr(1);
}

}  // namespace

void WriteBashCompletion(FILE *out) {
  std::string verbs = "help --help --version";
  std::string valued;  // options that take a value: the word after one is no operand
  std::set<std::string> seenValued;
  for (const Verb &v : VerbTable()) {
    verbs += std::string(" ") + v.name;
    for (const Option &o : VerbOptions(v)) {
      if (o.value == nullptr) continue;
      for (const std::string &form : {std::string("--") + o.name, o.letter != 0 ? std::string("-") + o.letter : ""})
        if (!form.empty() && seenValued.insert(form).second) valued += (valued.empty() ? "" : "|") + form;
    }
  }
  std::fprintf(out,
               "# bash completion for kovahactl; generated by kovahactl --generate-bash-completion from its verb "
               "table, do not edit.\n"
               "_kovahactl() {\n"
               "  local cur=${COMP_WORDS[COMP_CWORD]} verb= sub= n=0 i w words=\n"
               "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "    w=${COMP_WORDS[i]}\n"
               "    case $w in\n"
               "      %s) ((i++)); continue ;;\n"
               "      -*) continue ;;\n"
               "    esac\n"
               "    if [ -z \"$verb\" ]; then verb=$w; else [ $n -eq 0 ] && sub=$w; n=$((n + 1)); fi\n"
               "  done\n"
               "  if [ -z \"$verb\" ]; then\n"
               "    words=\"%s\"\n"
               "  elif [[ $cur == -* ]]; then\n"
               "    case $verb in\n",
               valued.c_str(), verbs.c_str());
  for (const Verb &v : VerbTable()) std::fprintf(out, "      %s) words=\"%s\" ;;\n", v.name, OptionWords(v).c_str());
  std::string helpWords;
  for (const Verb &v : VerbTable()) helpWords += std::string(helpWords.empty() ? "" : " ") + v.name;
  std::fprintf(out,
               "    esac\n"
               "  else\n"
               "    case $verb:$n:$sub in\n"
               "      help:0:*) words=\"%s\" ;;\n",
               helpWords.c_str());
  for (const Verb &v : VerbTable()) WriteVerbCases(out, v);
  std::fprintf(out,
               "    esac\n"
               "  fi\n"
               "  if [ \"$words\" = FILES ]; then\n"
               "    compopt -o filenames 2>/dev/null\n"
               "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "  else\n"
               "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
               "  fi\n"
               "}\n"
               "complete -F _kovahactl kovahactl\n");
}

}  // namespace kovahactl
