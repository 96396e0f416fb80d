// qelchrono ingredient add PARENT CHILD --to T[+DUR] [--from T[+DUR]] [--reversed] [--mask] [--nested] (-o OUT | --in-place)
// qelchrono ingredient list FILE
// qelchrono ingredient remove FILE INDEX (-o OUT | --in-place)

#include <sys/stat.h>

#include <ctime>
#include <memory>

#include <qelchrono/IngredientOrder.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include "app/CommandSupport.h"
#include "app/Commands.h"
#include "format/Formats.h"
#include <qelchrono/DocumentJson.h>
#include <qelchrono/MediaDocument.h>

namespace qelchrono::tool {
namespace {

struct AddOptions {
  std::string parent, child, to, from = "0", out;
  bool reversed = false, mask = false, nested = false, inPlace = false;
};

struct ListOptions {
  std::string file;
  std::string format = "table";
};

struct RemoveOptions {
  std::string file, out;
  int index = 0;
  bool inPlace = false;
};

// The rate a time is written in within the part string: its own, else 1/1
// (whole seconds, or ticks when the time is not a whole second).
std::int64_t Num(const TimeValue& v) { return v.rate.IsSet() ? v.rate.numerator : 1; }
std::int64_t Den(const TimeValue& v) { return v.rate.IsSet() ? v.rate.denominator : 1; }

// The file's modification time as an XMP date (UTC), or "" when unknown.
std::string ModifyDate(const std::string& path) {
  struct stat st {};
  if (path == "-" || ::stat(path.c_str(), &st) != 0) return "";
  std::tm tm {};
  if (!::gmtime_r(&st.st_mtime, &tm)) return "";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

void RunAdd(const AddOptions& o) {
  // The syntax is checked before any file is read; timecode without a rate
  // reads at each document's own rate (--to PARENT's, --from CHILD's).
  const TimeTextRates anyRate{FrameRate{1000, 1}, std::nullopt};
  ParseRangeOption("--to", ForSyntaxCheck(o.to), anyRate);
  ParseRangeOption("--from", ForSyntaxCheck(o.from), anyRate);
  if (o.parent == "-" && o.child == "-") throw UsageError("PARENT and CHILD cannot both be standard input");
  MediaDocument parent = MediaDocument::Open(o.parent);
  const std::string outPath = parent.OutputPath({o.out, o.inPlace});
  MediaDocument child = MediaDocument::Open(o.child);
  const TimeRange to = ParseRangeOption("--to", o.to, OnFile(parent.DisplayName(), [&] { return parent.TimecodeRates(); }));
  TimeRange from = ParseRangeOption("--from", o.from, OnFile(child.DisplayName(), [&] { return child.TimecodeRates(); }));
  // An open --from runs to the end of CHILD's media, when its length is known.
  const std::optional<std::int64_t> childLength = child.MediaDurationTicks();
  if (from.duration.ticks == INT64_MAX && childLength && *childLength > from.start.ticks)
    from.duration = TimeValue{*childLength - from.start.ticks, {}};
  const std::string childPath = o.child == "-" ? "" : o.child;
  const std::string modified = ModifyDate(o.child);

  // An error names the file that holds the fault: PARENT's own ingredient
  // list and pantry are read first; what the add then reads and walks (the
  // nested ingredients and pantry it copies) is CHILD's.
  XMPDocOpsTemporal doc;
  OnFile(parent.DisplayName(), [&] {
    doc.OpenXMP(&parent.Meta(), "", 0);
    doc.IngredientListIteratorBegin();
  });
  OnFile(child.DisplayName(), [&] {
    doc.AddIngredientXMPTemporal(child.Meta(), to.start.ticks, Num(to.start), Den(to.start), to.duration.ticks,
                                 Num(to.duration), Den(to.duration), from.start.ticks, Num(from.start),
                                 Den(from.start), from.duration.ticks, Num(from.duration), Den(from.duration),
                                 childPath.c_str(), modified.empty() ? nullptr : modified.c_str(),
                                 o.reversed ? "linear-reversed" : "linear", o.mask, o.nested);
  });
  OnFile(parent.DisplayName(), [&] { doc.PrepareForSave("", 0); });
  NoteWrite(outPath, parent.SaveReporting(outPath));
}

void RunList(const ListOptions& o) {
  MediaDocument input = MediaDocument::Open(o.file);
  if (o.format == "json") return WriteOutputText("-", OnFile(input.DisplayName(), [&] { return IngredientsJson(input); }));
  std::string text = OnFile(input.DisplayName(), [&] {
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&input.Meta(), "", 0);
    return FormatIngredientsTable(doc);
  });
  WriteOutputText("-", text);
}

void RunRemove(const RemoveOptions& o) {
  MediaDocument input = MediaDocument::Open(o.file);
  const std::string outPath = input.OutputPath({o.out, o.inPlace});
  OnFile(input.DisplayName(), [&] {
    XMPDocOpsTemporal doc;
    doc.OpenXMP(&input.Meta(), "", 0);
    // Counted as `ingredient list` shows them: by placement on the time line.
    const auto order = IngredientsInPlacementOrder(doc);
    const long count = static_cast<long>(order.size());
    if (o.index < 1 || o.index > count)
      throw UsageError(input.DisplayName() + " has " + std::to_string(count) + " ingredients; INDEX " +
                       std::to_string(o.index) + " is not between 1 and " + std::to_string(count) +
                       " (see qelchrono ingredient list " + input.DisplayName() + ")");
    doc.RemoveIngredient(order[static_cast<std::size_t>(o.index - 1)]);
    doc.NoteChange("/metadata");
    doc.PrepareForSave("", 0);
  });
  NoteWrite(outPath, input.SaveReporting(outPath));
}

}  // namespace

void AddIngredientCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("ingredient", "Add, list or remove the ingredients of a composed document.");
  cmd->require_subcommand(1);

  auto a = std::make_shared<AddOptions>();
  CLI::App* add = cmd->add_subcommand(
      "add",
      "Record CHILD as an ingredient of PARENT: the stretch --from of CHILD placed at --to of PARENT, with a copy "
      "of CHILD's XMP (and its pantry) in PARENT's pantry. The result goes into a media file of PARENT's format, or an XMP sidecar (-o OUT.xmp).");
  add->add_option("PARENT", a->parent, "The composed document (sidecar, file with an embedded packet, or -)")->required();
  add->add_option("CHILD", a->child, "The ingredient document (sidecar, file with an embedded packet, or -)")->required();
  add->add_option("--to", a->to, "Where the stretch goes in PARENT: START[+DURATION]")->required();
  add->add_option("--from", a->from, "The stretch of CHILD used: START[+DURATION] (default 0, the whole of it)");
  add->add_flag("--reversed", a->reversed, "CHILD is played backwards (partMapping linear-reversed)");
  add->add_flag("--mask", a->mask, "Hide CHILD's markers, and those of everything nested in it (maskMarkers All)");
  add->add_flag("--nested", a->nested,
                "Copy only those of CHILD's nested documents whose stretch overlaps the used one");
  add->add_option("-o,--output", a->out, "Output: a media file of the input's format, or a sidecar (.xmp, or - for standard output); written atomically");
  add->add_flag("--in-place", a->inPlace, "Rewrite PARENT itself (a sidecar, or the XMP inside a media file)");
  add->callback([a] { RunAdd(*a); });

  auto l = std::make_shared<ListOptions>();
  CLI::App* list = cmd->add_subcommand("list", "List the ingredients in the order they are placed on the time line (by the start of --to, then its "
      "length), numbered as 'ingredient remove' counts them.");
  list->add_option("FILE", l->file, "XMP sidecar, file with an embedded packet, or -")->required();
  list->add_option("--format", l->format, "table (default) or json (one object an ingredient, times in ticks)")
      ->check(CLI::IsMember({"table", "json"}));
  list->callback([l] { RunList(*l); });

  auto r = std::make_shared<RemoveOptions>();
  CLI::App* remove = cmd->add_subcommand(
      "remove", "Remove ingredient INDEX (counting from 1, as 'ingredient list' shows) and, when no other "
                "ingredient uses it, its pantry entry.");
  remove->add_option("FILE", r->file, "XMP sidecar, file with an embedded packet, or -")->required();
  remove->add_option("INDEX", r->index, "Ingredient number, from 1")->required();
  remove->add_option("-o,--output", r->out, "Output: a media file of the input's format, or a sidecar (.xmp, or - for standard output); written atomically");
  remove->add_flag("--in-place", r->inPlace, "Rewrite FILE itself (a sidecar, or the XMP inside a media file)");
  remove->callback([r] { RunRemove(*r); });
}

}  // namespace qelchrono::tool
