/*
 * Wraps a CLI11 parser so that commands declare options bound to their own variables and then
 * parse once. Each declaring method registers a reference to the caller's variable, so these
 * variables must outlive the call to parse, which writes them. Defaults shown in the help are
 * captured at declaration, so a variable needs its default value before it is declared. Parse
 * failures, from CLI11 or from the number readers, leave through usage_error as a ToolError.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "tool/number_text.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

std::string with_unit(const std::string& help, const std::string& unit) {
  return unit.empty() ? help : help + " (" + unit + ")";
}

// CLI11's help with our example at the end.
class Formatter : public CLI::Formatter {
 public:
  explicit Formatter(std::string example) : example_(std::move(example)) {
    column_width(34);
  }
  std::string make_footer(const CLI::App*) const override {
    return example_.empty() ? "" : "\nExample:\n  " + example_ + "\n";
  }

 private:
  std::string example_;
};

}  // namespace

[[noreturn]] void usage_error(const std::string& program, const std::string& what) {
  throw ToolError(what + "; see '" + program + " --help'", kExitRefused);
}

CommandLine::CommandLine(std::string program, std::string summary, std::string example)
    : program_(std::move(program)),
      example_(std::move(example)),
      app_(std::make_unique<CLI::App>(std::move(summary), program_)) {
  // The formatter goes in before the label is set, because the label is stored in whichever
  // formatter the app holds at that moment.
  app_->formatter(std::make_shared<Formatter>(example_));
  app_->get_formatter()->label("REQUIRED", "(required)");
  app_->set_help_flag("-h,--help", "print this help and exit");
}

// Defined here, where CLI::App is complete; the header only forward-declares it, and unique_ptr
// cannot delete an incomplete type.
CommandLine::~CommandLine() = default;

void CommandLine::positional(const std::string& name, std::string& value, const std::string& help) {
  app_->add_option(name, value, help)->required()->type_name("");
}

void CommandLine::positionals(const std::string& name, std::vector<std::string>& values,
                              const std::string& help) {
  app_->add_option(name, values, help)->type_name("");
}

void CommandLine::text(const std::string& names, std::string& value, const std::string& meta,
                       const std::string& help, bool required) {
  CLI::Option* o = app_->add_option(names, value, help)->type_name(meta);
  if (required) o->required();
}

void CommandLine::texts(const std::string& names, std::vector<std::string>& values,
                        const std::string& meta, const std::string& help) {
  app_->add_option(names, values, help)->type_name(meta)->take_all();
}

void CommandLine::number(const std::string& names, double& value, const std::string& unit,
                         const std::string& help, bool required) {
  // The last of the comma-separated names is the one errors quote: "-o,--out" has its comma at 2,
  // so substr(3) gives "--out"; a single name is kept whole.
  const std::string what = names.substr(names.rfind(',') == std::string::npos ? 0 : names.rfind(',') + 1);
  // Taken as text so that parse_number, not CLI11's own conversion, decides what is a number. The
  // lambda runs during parse, after this method has returned, so it copies the name and unit and
  // keeps a reference only to the value.
  CLI::Option* o = app_->add_option_function<std::string>(
      names, [&value, what, unit](const std::string& text) { value = parse_number(text, what, unit); },
      with_unit(help, unit));
  o->type_name("NUMBER");
  if (required) {
    o->required();
  } else {
    // Only help text: an option that is not given leaves the variable untouched.
    o->default_str(shortest_text(value));
  }
}

void CommandLine::number(const std::string& names, std::optional<double>& value,
                         const std::string& unit, const std::string& help) {
  const std::string what = names.substr(names.rfind(',') == std::string::npos ? 0 : names.rfind(',') + 1);
  // No default is shown, and the optional stays as the caller left it when the option is absent,
  // so "not given" can be told from any number.
  app_->add_option_function<std::string>(
          names, [&value, what, unit](const std::string& text) { value = parse_number(text, what, unit); },
          with_unit(help, unit))
      ->type_name("NUMBER");
}

void CommandLine::integer(const std::string& names, long& value, long low, long high,
                          const std::string& help) {
  const std::string what = names.substr(names.rfind(',') == std::string::npos ? 0 : names.rfind(',') + 1);
  app_->add_option_function<std::string>(
          names,
          [&value, what, low, high](const std::string& text) {
            value = parse_integer(text, what, low, high);
          },
          help)
      ->type_name("N")
      ->default_str(std::to_string(value));
}

void CommandLine::flag(const std::string& names, bool& value, const std::string& help) {
  app_->add_flag(names, value, help);
}

void CommandLine::choice(const std::string& names, std::string& value,
                         const std::vector<std::string>& choices, const std::string& help) {
  std::string list;
  for (const std::string& c : choices) list += (list.empty() ? "" : "|") + c;
  app_->add_option(names, value, help)
      ->type_name(list)
      ->check(CLI::IsMember(choices))
      ->default_str(value);
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args) {
  // CLI11 takes a vector in reverse order, the next argument last.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app_->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so it must be caught first, or --help would end as a
    // usage error.
    std::cout << help();
    return 0;
  } catch (const CLI::ParseError& e) {
    usage_error(program_, e.what());
  } catch (const ToolError& e) {
    // Thrown by the number and integer callbacks inside app_->parse; rethrown to add the pointer
    // to --help.
    usage_error(program_, e.what());
  }
  return std::nullopt;
}

std::string CommandLine::help() const { return app_->help(); }

}  // namespace velmo
