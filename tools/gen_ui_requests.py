#!/usr/bin/env python3
"""Writes core/client-contract/include/ostrel/client-contract/ui_request_table.hpp and
core/client-contract/src/ui_request_table.cpp: the 122 kinds of UI request in their fixed
order, one struct each, and the variant that carries them.

Each row below is "kind | fields": fields are "name type" pairs separated by ";", or bare
types for unnamed values (named value0, value1, ...).
Usage: tools/gen_ui_requests.py [--check]
  --check  compare the generated text with the committed files instead of writing them
"""
import os
import sys

from generated_cpp import ROOT, write_or_check

ROWS = """
Select | id
TravelGo | target Position; portals bool; recalls bool; spells bool
TravelPlan | target Position; portals bool; recalls bool; spells bool
TravelStop |
Use | id
ExecuteTargetItem | id
UseOn | item id; target id; equipped bool
CloseExternalContainer | id
LootAll | id
StopLootAll |
ItemRun | kind ItemRunKind; steps list<ItemStep>
StopItemRun |
UnregisterSlumlordRange |
UnregisterBookRange |
Examine | id
CancelAppraisal |
SetTargetMode | TargetMode
DragDrop | item id; target DropTarget
RemoveShortcut | id
CreateShortcut | id
ChatEntry | window u32; text text; action EntryAction
ChatLine | text text; window u32
ChatLineOnBehalf | text text; window u32
Tell | target id; text text
RequestPing |
SetInscription | object id; text text
BookAddPage | book id
Book | BookAction
Journal | JournalAction
BookModifyPage | book id; page u32; text text
BookDeletePage | book id; page u32
BookPageData | book id; page u32
BookData | book id
BarberFinish | BarberAppearance
BarberLocalEffect | DataId
BarberLocalMotionTable | DataId
SetTalkFocus | focus u32
SetLastSpeakableTarget | object id
SetTalkFocusEnabled | focus u32; enabled bool
ToggleCharacterSquelch | id
ModifyCharacterSquelch | object id; add bool; account text; message_type u32
ModifyAccountSquelch | add bool; name text
AddFriend | name text
RemoveFriend | target id
AbandonContract | contract_id u32
SetPlayerOption | PlayerOption, bool
SetLanguageFilter | bool
QueryHealth | id
SetPlayerModuleString | property u32; value text
SetPreference | key text; value PrefValue
ChatAlert |
SetChatWindowOption | window u32; property u32; value i32
SetChatWindowFilter | window u32; mask u64
SetChatOpacity | property u32; value f32
EndCharacterSession | ask bool
StackSliderChanged | split u32; max u32
ChatLinkClicked | text
CharacterCreation | bool
Quit |
CharacterAction | CharacterAction
CharGenAction | CharGenAction
TrainSkill | skill u32; xp u32
TrainSkillAdvancementClass | skill u32; credits u32
TrainAttribute | attribute u32; xp u32
TrainAttribute2nd | vital u32; xp u32
SetSpellbookFilter | mask u32
AddSpellFavorite | spell_id u32; index i32; tab index
RemoveSpellFavorite | spell_id u32; tab index
RemoveSpell | spell_id u32
NewParentContainer | id
VendorBuySingle | item id; split i32
VendorAddToBuyList | item id; split i32
VendorSetObjectStackSize | item id; size i32
VendorBuyAll |
VendorSellSingle | item id
VendorSellAll |
VendorClearList | sell bool; item optional<id>
VendorClose |
VendorAddToSell | item id
VendorSplitToSell | item id; split u32; max u32
SetDesiredComponentLevel | wcid u32; level i32
VendorFillComponents | category optional<u32>; max_price i32
CastSpell | spell_id u32
TestSpellFormula | components list<u32>
PutInWorld | id
GiveTo | item id; target id; amount u32
MapTeleport | x u32; y u32
QueryHouse |
CombatSetAttackHeight | height u32
CombatEndAttack | height u32
CombatSetDesiredPower | position u32
ToggleCombatMode |
CombatAbortAttack |
TradeAddItem | item id; position u32
TradeSplitItem | item id; split u32; max u32
PaymentList | PaymentAction
SalvageList | SalvageAction
HouseSplitItem | item id; split u32; max u32
TradeAccept | displayed_self index; displayed_partner index
TradeDecline |
TradeReset |
TradeClose |
AllegianceUpdateRequest | on bool
AllegianceConfirmation | action AllegianceAction; target id; prompt text
SetDisplayCharacterTitle | title_id u32
FellowshipUpdateRequest | on bool
FellowshipCreate | name text; share_xp bool
FellowshipQuit | disband bool
FellowshipDismiss | target id
FellowshipRecruit | target id
FellowshipAssignNewLeader | target id
FellowshipToggleOpenness |
SalvageItems | tool id; items list<id>
MiniGameButton | u32
MiniGameBoardPress | index
MiniGameQuitAnswer | bool
DisplayChatText | feedback Feedback; channel u32; text text
HousePayment | slumlord id; rent bool; items list<id>
HousePaymentConfirmation | rent bool
HousePaymentConfirmationAnswer | rent bool; confirmed optional<bool>
Appraise | id
Inventory | InventoryIntent
"""

TYPES = {
    "id": "ObjectId",
    "u32": "std::uint32_t",
    "i32": "std::int32_t",
    "u64": "std::uint64_t",
    "f32": "float",
    "bool": "bool",
    "text": "std::string",
    "index": "std::size_t",
    "Position": "primitives::Position",
}

DEFAULTS = {"std::uint32_t": " = 0", "std::int32_t": " = 0", "std::uint64_t": " = 0",
            "float": " = 0.0F", "bool": " = false", "std::size_t": " = 0"}


def cpp_type(t):
    t = t.strip()
    if t.startswith("list<"):
        return f"std::vector<{cpp_type(t[5:-1])}>"
    if t.startswith("optional<"):
        return f"std::optional<{cpp_type(t[9:-1])}>"
    if t in TYPES:
        return TYPES[t]
    # The contract's own types are named in full: a request kind may share its type's name.
    return f"client_contract::{t}"


def rows():
    out = []
    for line in ROWS.strip().splitlines():
        kind, fields = (part.strip() for part in line.split("|"))
        parsed = []
        if fields:
            if ";" in fields or (" " in fields.split(",")[0].strip()):
                for f in fields.split(";"):
                    name, t = f.strip().split(" ", 1)
                    parsed.append((name, cpp_type(t)))
            else:
                for i, t in enumerate(fields.split(",")):
                    parsed.append((f"value{i}" if "," in fields else "value", cpp_type(t)))
        out.append((kind, parsed))
    return out


def main():
    table = rows()
    if len(table) != 122:
        sys.exit(f"expected 122 kinds, found {len(table)}")
    head = [
        "// Written by tools/gen_ui_requests.py; do not edit.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <optional>",
        "#include <ostrel/client-contract/chat_entry.hpp>",
        "#include <ostrel/client-contract/feedback.hpp>",
        "#include <ostrel/client-contract/journal.hpp>",
        "#include <ostrel/client-contract/player_option.hpp>",
        "#include <ostrel/client-contract/pref_value.hpp>",
        "#include <ostrel/client-contract/ui_request_types.hpp>",
        "#include <ostrel/primitives/position.hpp>",
        "#include <string>",
        "#include <string_view>",
        "#include <variant>",
        "#include <vector>",
        "",
        "namespace ostrel::client_contract {",
        "",
        "namespace ui_request {",
    ]
    for kind, fields in table:
        if not fields:
            head.append(f"struct {kind} {{}};")
            continue
        head.append(f"struct {kind} {{")
        for name, t in fields:
            head.append(f"  {t} {name}{DEFAULTS.get(t, '{}')};")
        head.append("};")
    head.append("}  // namespace ui_request")
    head.append("")
    head.append("// The UI's requests to the runtime; the alternative's index is the kind's number.")
    head.append("using UiRequest = std::variant<")
    head.append(",\n".join(f"    ui_request::{kind}" for kind, _ in table) + ">;")
    head.append("")
    head.append(f"inline constexpr std::size_t kUiRequestKinds = {len(table)};")
    head.append("")
    head.append("// The kind's name, as \"Select\" or \"Inventory\".")
    head.append("std::string_view kind_name(const UiRequest& request);")
    head.append("std::string_view kind_name(std::size_t kind);")
    head.append("")
    head.append("}  // namespace ostrel::client_contract")
    header = "\n".join(head) + "\n"

    src = [
        "// Written by tools/gen_ui_requests.py; do not edit.",
        "#include <array>",
        "#include <ostrel/client-contract/ui_request_table.hpp>",
        "",
        "namespace ostrel::client_contract {",
        "",
        "namespace {",
        f"constexpr std::array<std::string_view, {len(table)}> kNames{{",
    ]
    src += [f'    "{kind}",' for kind, _ in table]
    src += [
        "};",
        "}  // namespace",
        "",
        "std::string_view kind_name(std::size_t kind) {",
        "  return kind < kNames.size() ? kNames[kind] : std::string_view();",
        "}",
        "",
        "std::string_view kind_name(const UiRequest& request) { return kind_name(request.index()); }",
        "",
        "}  // namespace ostrel::client_contract",
    ]
    # The committed files are in the project's layout.
    fail = lambda message: sys.exit(f"gen_ui_requests: {message}")
    write_or_check(sys.argv[1:], ROOT / "core/client-contract/include/ostrel/client-contract/ui_request_table.hpp",
                   header, "rows of gen_ui_requests.py", fail)
    write_or_check(sys.argv[1:], ROOT / "core/client-contract/src/ui_request_table.cpp",
                   "\n".join(src) + "\n", "rows of gen_ui_requests.py", fail)


if __name__ == "__main__":
    main()
