/*
 * Runs a game as a menu with at most one modal screen on top. Input goes to the modal while there
 * is one, otherwise to the menu, whose choices open the next modal. When a modal reports that it
 * is dismissed, update_modal deletes it and calls the matching after_ method, which applies the
 * result and may open another screen. A roll moves the token at once but leaves the landing in the
 * pending_ fields until the dice screen is closed. Those fields, has_rolled and doubles_count
 * decide what happens next, so each has to be cleared when it has been used up.
 */
#include "games/tycora/tycora_game.h"

#include <cstdlib>
#include <ctime>

#include "games/tycora/board_modal_game.h"
#include "games/tycora/card_modal_games.h"
#include "games/tycora/dice_modal_game.h"
#include "games/tycora/modal_button_helper.h"
#include "games/tycora/payment_modal_game.h"
#include "games/tycora/property_modal_game.h"
#include "games/tycora/turn_modal_game.h"

namespace {

// The modal screens' get_type values.
constexpr int32_t DICE_SCREEN = 1;
constexpr int32_t PROPERTY_SCREEN = 2;
constexpr int32_t BOARD_SCREEN = 3;
constexpr int32_t CHANCE_SCREEN = 4;
constexpr int32_t COMMUNITY_SCREEN = 5;
// TurnModalGame::get_type returns this same number. The constants and the classes have to agree,
// because dismissed_as casts on the strength of the number alone.
constexpr int32_t TURN_SCREEN = 6;
constexpr int32_t PAYMENT_SCREEN = 7;

constexpr int32_t GO_MONEY = 200;
// The menu row "Pay $50" spells this amount out separately, so change both together.
constexpr int32_t BAIL = 50;

// Tile number `n` steps from `tile`, either way round the board.
int32_t board_step(int32_t tile, int32_t n) {
    // In C++ the remainder of a negative number is negative or zero, hence the second addition:
    // from tile 2 three steps back, -1 % 40 + 40 = 39. Forward, 38 + 7 = 45 gives 5.
    return ((tile + n) % TYCORA_BOARD_SIZE + TYCORA_BOARD_SIZE) % TYCORA_BOARD_SIZE;
}

// The first tile of `type` strictly ahead of `tile`, wrapping past 39; -1 when there is none.
int32_t next_tile_of_type(int32_t tile, TileType type) {
    // Starting at step 1 leaves the player's own tile until last. From 36 the search for a
    // railroad runs over 39 and 0 and finds 5.
    for (int32_t step = 1; step <= TYCORA_BOARD_SIZE; ++step) {
        const int32_t candidate = board_step(tile, step);
        if (TYCORA_BOARD[candidate].type == type) return candidate;
    }
    return -1;
}

// The default covers one railroad and also a count of 0, which compute_rent passes when there is
// no valid holder.
int32_t railroad_rent(int owned) {
    switch (owned) {
        case 2: return 50;
        case 3: return 100;
        case 4: return 200;
        default: return 25;
    }
}

// The modal as M when it is of `type` and has been dismissed, else null.
template <class M>
M* dismissed_as(Game* modal, int32_t type) {
    // The type number has to be tested before the cast, since static_cast checks nothing at run
    // time. The modal must not be null.
    if (modal->get_type() != type) return nullptr;
    M* typed = static_cast<M*>(modal);
    return typed->is_dismissed() ? typed : nullptr;
}

}  // namespace

unsigned int TycoraGame::clock_seed() { return static_cast<unsigned int>(time(nullptr)); }

// Static, so one source serves all games. A source that returns a fixed number makes shuffles and
// rolls repeat; a null one falls back to the clock in init().
TycoraGame::SeedSource TycoraGame::seed_source = &TycoraGame::clock_seed;

TycoraGame::TycoraGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                       LowLevelGUI* gui, InputManager* input)
    : Game(width, height, renderer, gui, input) {
    // Seated already, so that a game drawn before init() still shows valid records.
    init_player(&players[0], 0, "Tovan", "Top Hat");
    init_player(&players[1], 1, "Ravelo", "Racecar");
}

// The game owns its modal. Deleting null is harmless, so no test is needed.
TycoraGame::~TycoraGame() { delete modal; }

void TycoraGame::init() {
    ModalButtonHelper::set_tycora_regions(input, width, height);
    init_player(&players[0], 0, "Tovan", "Top Hat");
    init_player(&players[1], 1, "Ravelo", "Racecar");
    // Only these seats are set up, so loops over `players` have to stop at num_players and not at
    // the size of the array.
    num_players = 2;
    current_player = 0;
    has_rolled = false;
    doubles_count = 0;
    selected_option = -1;
    // Left over from an earlier game, a pending landing would open its screen after the first roll
    // of the new one.
    pending_property = -1;
    pending_chance = -1;
    pending_community = -1;
    rent_multiplier = 1;
    utility_tenfold = false;
    forced_bail_due = false;
    // Seeding has to come before the shuffles, which already draw from rand().
    srand(seed_source ? seed_source() : clock_seed());
    shuffle_chance_deck();
    shuffle_community_deck();
    open_modal(new TurnModalGame(width, height, renderer, gui, input, &players[0]));
}

void TycoraGame::shuffle_chance_deck() {
    shuffle_deck(chance_order, CHANCE_DECK_SIZE, &chance_index);
}

void TycoraGame::shuffle_community_deck() {
    shuffle_deck(community_order, COMMUNITY_DECK_SIZE, &community_index);
}

int32_t TycoraGame::draw_chance_card() {
    return draw_next_card(chance_order, CHANCE_DECK_SIZE, &chance_index);
}

int32_t TycoraGame::draw_community_card() {
    return draw_next_card(community_order, COMMUNITY_DECK_SIZE, &community_index);
}

bool TycoraGame::update(const InputEvent& event) {
    return modal ? update_modal(event) : update_menu(event);
}

// Takes ownership of `next` and ends the life of the screen before it, so no pointer to the old
// modal may be used after this call.
void TycoraGame::open_modal(Game* next) {
    delete modal;
    modal = next;
}

// Besides removing the screen, this restores the button regions that init() set and clears the
// menu selection.
void TycoraGame::close_modal() {
    delete modal;
    modal = nullptr;
    ModalButtonHelper::set_tycora_regions(input, width, height);
    selected_option = -1;
}

bool TycoraGame::update_modal(const InputEvent& event) {
    const bool handled = modal->update(event);
    // Only one modal exists, so at most one of these matches; the order is the fixed one of the
    // screens' protocol.
    if (dismissed_as<PaymentModalGame>(modal, PAYMENT_SCREEN)) {
        // Closing comes first because the after_ method may open a new screen, which a later close
        // would delete. The same order holds for the cases below.
        close_modal();
        after_payment();
        return true;
    }
    if (dismissed_as<DiceModalGame>(modal, DICE_SCREEN)) {
        close_modal();
        after_dice();
        return true;
    }
    if (dismissed_as<ChanceModalGame>(modal, CHANCE_SCREEN)) {
        close_modal();
        after_chance();
        return true;
    }
    if (dismissed_as<CommunityChestModalGame>(modal, COMMUNITY_SCREEN)) {
        close_modal();
        after_community();
        return true;
    }
    if (PropertyModalGame* property = dismissed_as<PropertyModalGame>(modal, PROPERTY_SCREEN)) {
        // The answers are copied out first, since close_modal deletes the object they are read
        // from.
        const bool buy = property->wants_to_buy();
        const bool pay_rent = property->wants_to_pay_rent();
        const int32_t owner = property->get_owner_id();
        close_modal();
        after_property(buy, pay_rent, owner);
        return true;
    }
    if (dismissed_as<BoardModalGame>(modal, BOARD_SCREEN) ||
        dismissed_as<TurnModalGame>(modal, TURN_SCREEN)) {
        close_modal();
        return true;
    }
    return handled;
}

// A null payee stands for the bank. No balance changes in this method; payer, payee and amount are
// handed to the screen.
void TycoraGame::open_payment(Player* payee, int32_t amount, const char* reason) {
    open_modal(new PaymentModalGame(width, height, renderer, gui, input, &player(), payee, amount,
                                    reason));
    modal->init();
}

// An owner of -1 means the bank still holds the tile, and the screen then gets a null owner name.
// Whether the player can pay is judged on the balance at opening time.
void TycoraGame::open_property_screen(int32_t tile_index) {
    const BoardTile& tile = TYCORA_BOARD[tile_index];
    const int owner = find_tile_owner(players, num_players, tile_index);
    open_modal(new PropertyModalGame(width, height, renderer, gui, input, &tile, owner != -1,
                                     owner != -1 ? players[owner].name : nullptr, owner,
                                     player().money >= tile.price, players, num_players,
                                     current_player));
    modal->init();
}

void TycoraGame::open_dice_screen(int32_t die1, int32_t die2, int32_t from, int32_t to) {
    open_modal(new DiceModalGame(width, height, renderer, gui, input, die1, die2,
                                 &TYCORA_BOARD[from], &TYCORA_BOARD[to], players, num_players));
}

// update_menu depends on this layout: "View Board" is the last row and bail is row 1 of the jail
// menu. has_rolled is tested first, so a jailed player who has rolled can end the turn.
int TycoraGame::menu_rows(const char* rows[MAX_MENU_ROWS]) const {
    if (has_rolled) {
        rows[0] = "End Turn";
        rows[1] = "View Board";
        return 2;
    }
    if (player().in_jail) {
        rows[0] = "Roll Dice";
        rows[1] = "Pay $50";
        rows[2] = "View Board";
        return 3;
    }
    rows[0] = "Roll Dice";
    rows[1] = "View Board";
    return 2;
}

bool TycoraGame::update_menu(const InputEvent& event) {
    const char* rows[MAX_MENU_ROWS];
    const int count = menu_rows(rows);
    if (event.type == BUTTON_0) {
        // The first press selects row 0 and later ones cycle: with three rows -1, 0, 1, 2, 0.
        selected_option = selected_option < 0 ? 0 : (selected_option + 1) % count;
        return true;
    }
    // Confirming does nothing until a row has been selected.
    if (event.type != BUTTON_1 || selected_option < 0) return false;
    // The tests run from the special row to the general one. Bail is row 1 only in the jail menu;
    // in the two-row menus row 1 is the last and shows the board. What remains is row 0, whose
    // meaning depends on has_rolled.
    if (player().in_jail && !has_rolled && selected_option == 1)
        pay_bail();
    else if (selected_option == count - 1)
        view_board();
    else if (has_rolled)
        end_turn();
    else
        roll();
    return true;
}

void TycoraGame::pay_bail() {
    open_payment(nullptr, BAIL, "JAIL BAIL");
    // The player is free as soon as the payment screen opens. has_rolled stays false, so the
    // normal menu with its roll follows.
    player().in_jail = false;
    player().jail_turns = 0;
    selected_option = -1;
}

void TycoraGame::view_board() {
    open_modal(new BoardModalGame(width, height, renderer, gui, input, players, num_players,
                                  current_player));
}

void TycoraGame::end_turn() {
    // The seat has to advance before the turn screen is built, because player() reads it. With two
    // seats, 1 goes to (1 + 1) % 2 = 0.
    current_player = (current_player + 1) % num_players;
    has_rolled = false;
    doubles_count = 0;
    selected_option = -1;
    open_modal(new TurnModalGame(width, height, renderer, gui, input, &player()));
}

// Settles dice, jail, movement and Go money before anything is shown; the dice screen then reports
// a move that has already happened.
void TycoraGame::roll() {
    const int32_t die1 = rand() % 6 + 1;
    const int32_t die2 = rand() % 6 + 1;
    const bool doubles = die1 == die2;
    Player& p = player();
    const int32_t from = p.position;

    if (p.in_jail) {
        if (doubles) {
            p.in_jail = false;
            p.jail_turns = 0;
        } else if (++p.jail_turns < 3) {
            // Reached on the first and second failed try, with jail_turns at 1 and 2. The player
            // stays, and the dice screen gets the same tile as start and end.
            has_rolled = true;
            last_die1 = die1;
            last_die2 = die2;
            open_dice_screen(die1, die2, from, from);
            return;
        } else {
            p.in_jail = false;
            p.jail_turns = 0;
            // On the third failed try the player leaves and moves, but still owes bail. Only the
            // flag is set here, because the dice screen comes first; after_dice collects.
            forced_bail_due = true;
        }
    } else if (doubles) {
        if (++doubles_count >= 3) {
            // The third doubles in a row go straight to jail: the dice do not move the token, no
            // Go money is paid and the turn's rolling is over.
            p.position = TILE_JAIL;
            p.in_jail = true;
            p.jail_turns = 0;
            has_rolled = true;
            doubles_count = 0;
            last_die1 = die1;
            last_die2 = die2;
            open_dice_screen(die1, die2, from, TILE_JAIL);
            return;
        }
    } else {
        doubles_count = 0;
    }

    p.position = board_step(p.position, die1 + die2);
    // A roll is at most 12 steps, so a lower tile number can only mean that Go was reached or
    // passed: from 38 a 7 leads to 5 and pays 200.
    if (p.position < from) p.money += GO_MONEY;
    // Doubles leave has_rolled false, which keeps "Roll Dice" in the menu.
    has_rolled = !doubles;
    last_die1 = die1;
    last_die2 = die2;
    // The dice screen has to be opened before land(), which may replace it with a tax screen. In
    // the reverse order the tax screen would be deleted.
    open_dice_screen(die1, die2, from, p.position);
    land();
}

void TycoraGame::land() {
    Player& p = player();
    const BoardTile& tile = TYCORA_BOARD[p.position];
    switch (tile.type) {
        case GO_TO_JAIL:
            // The dice screen already holds tile 30 as its end, so the move to jail shows only
            // afterwards. Setting has_rolled takes away the extra roll that doubles would have
            // given.
            p.position = TILE_JAIL;
            p.in_jail = true;
            p.jail_turns = 0;
            has_rolled = true;
            doubles_count = 0;
            break;
        case PROPERTY:
        case RAILROAD:
        case UTILITY:
            pending_property = p.position;
            break;
        case CHANCE:
            // The card is drawn now and its row kept; the screen that shows it opens once the dice
            // screen is closed.
            pending_chance = draw_chance_card();
            break;
        case COMMUNITY_CHEST:
            pending_community = draw_community_card();
            break;
        case TAX:
            // The tax screen takes the dice screen's place; that one is never shown.
            open_payment(nullptr, tile.price, "TAXES");
            break;
        default:
            break;
    }
}

void TycoraGame::after_dice() {
    if (forced_bail_due) {
        // Cleared before the payment opens, because closing that payment leads back here. The
        // second pass then finds the flag down and opens the landing that was held back.
        forced_bail_due = false;
        open_payment(nullptr, BAIL, "JAIL BAIL (FORCED)");
        return;
    }
    if (pending_property != -1) {
        const int32_t tile = pending_property;
        // Cleared here because after_property works from the player's position. The card rows
        // below stay set until after_chance or after_community reads them.
        pending_property = -1;
        open_property_screen(tile);
    } else if (pending_chance != -1) {
        open_modal(new ChanceModalGame(width, height, renderer, gui, input,
                                       &CHANCE_DECK[pending_chance], players, num_players,
                                       player().position));
        modal->init();
    } else if (pending_community != -1) {
        open_modal(new CommunityChestModalGame(width, height, renderer, gui, input,
                                               &COMMUNITY_DECK[pending_community], players,
                                               num_players, player().position));
        modal->init();
    }
}

void TycoraGame::after_payment() {
    // Only a forced bail leaves work behind a payment: a tax screen that stood in for the dice
    // screen still owes it, and a landing held back by it is picked up now. Otherwise nothing
    // is pending here and the board screen returns.
    after_dice();
}

void TycoraGame::after_property(bool buy, bool pay_rent, int32_t owner) {
    Player& p = player();
    const int32_t tile_index = p.position;
    const BoardTile& tile = TYCORA_BOARD[tile_index];
    if (buy) {
        // Price and free slot are tested again whatever the screen answered. If either fails, the
        // tile stays with the bank and no payment opens.
        if (p.money >= tile.price && p.property_count < PLAYER_PROPERTY_SLOTS) {
            // Owned from this moment, while the payment quiz is still open.
            p.properties[p.property_count++] = tile_index;
            open_payment(nullptr, tile.price, "BUY PROPERTY");
        }
    } else if (pay_rent) {
        // The rent has to be worked out before the card's multipliers are reset below.
        const int32_t rent = compute_rent(tile_index, owner);
        if (owner >= 0 && owner < num_players && owner != current_player)
            open_payment(&players[owner], rent, "RENT");
    }
    // A card's doubled or tenfold rent holds for one property screen, whether the player bought,
    // paid or did neither.
    rent_multiplier = 1;
    utility_tenfold = false;
}

// Streets charge their rent without houses, railroads go by how many the owner has, and utilities
// multiply the last roll: a 4 and a 3 cost 28 with one utility and 70 with both or after the card.
// A railroad card doubles the result, so an owner of three gets 200.
int32_t TycoraGame::compute_rent(int32_t tile_index, int32_t owner) const {
    if (tile_index < 0 || tile_index >= TYCORA_BOARD_SIZE) return 0;
    const BoardTile& tile = TYCORA_BOARD[tile_index];
    const Player* holder = owner >= 0 && owner < num_players ? &players[owner] : nullptr;
    const int32_t dice = last_die1 + last_die2;
    int32_t rent = 0;
    switch (tile.type) {
        case PROPERTY:
            rent = tile.rent[0];
            break;
        case RAILROAD:
            rent = railroad_rent(holder ? count_owned_of_type(holder, RAILROAD) : 0);
            break;
        case UTILITY:
            if (utility_tenfold || (holder && count_owned_of_type(holder, UTILITY) == 2))
                rent = 10 * dice;
            else
                rent = 4 * dice;
            break;
        default:
            break;
    }
    return rent * rent_multiplier;
}

// For card moves that go forward. A target with a lower number passes Go and pays, as from 22 to
// 11; a target outside the board changes nothing.
void TycoraGame::advance_to(int32_t target) {
    if (target < 0 || target >= TYCORA_BOARD_SIZE) return;
    Player& p = player();
    const int32_t from = p.position;
    p.position = target;
    if (target < from) p.money += GO_MONEY;
}

void TycoraGame::after_chance() {
    const int32_t row = pending_chance;
    // Cleared before the card takes effect. A payment opened below ends in after_dice, which would
    // otherwise show the same card again.
    pending_chance = -1;
    if (row < 0 || row >= CHANCE_DECK_SIZE) return;
    const ChanceCard& card = CHANCE_DECK[row];
    Player& p = player();
    bool moved = false;
    switch (card.action) {
        case ChanceAction::ADVANCE_TO: {
            int32_t target = card.value;
            // The two negative values are searched from the player's tile: from 22 the next
            // utility is 28 and the next railroad 25. The rent changes set here wait for the
            // property screen that follows.
            if (target == CHANCE_NEAREST_UTILITY) {
                target = next_tile_of_type(p.position, UTILITY);
                utility_tenfold = true;
            } else if (target == CHANCE_NEAREST_RAILROAD) {
                target = next_tile_of_type(p.position, RAILROAD);
                rent_multiplier = 2;
            }
            advance_to(target);
            moved = true;
            break;
        }
        case ChanceAction::COLLECT:
            p.money += card.value;
            break;
        case ChanceAction::PAY:
            open_payment(nullptr, card.value, "CHANCE CARD");
            // A paying card moves nobody, so there is nothing left to do after the payment screen.
            return;
        case ChanceAction::PAY_EACH_PLAYER:
            for (int seat = 0; seat < num_players; ++seat) {
                if (seat == current_player) continue;
                // Balances change directly, without a payment screen and without a check, so the
                // player may end below zero.
                p.money -= card.value;
                players[seat].money += card.value;
            }
            break;
        case ChanceAction::GO_BACK:
            // Bypasses advance_to, so going back never pays Go money. From 22 this leads to 19, a
            // street, whose screen then opens.
            p.position = board_step(p.position, -card.value);
            moved = true;
            break;
        case ChanceAction::GO_TO_JAIL:
            // Jail turns, the roll and the doubles count stay: a player who had rolled doubles
            // still rolls, and that roll is a roll in jail.
            p.position = TILE_JAIL;
            p.in_jail = true;
            break;
        case ChanceAction::GET_OUT_OF_JAIL_FREE:
            ++p.jail_free_cards;
            break;
        case ChanceAction::REPAIRS:
            break;  // nothing is ever built
    }
    after_card_move(moved);
}

void TycoraGame::after_community() {
    const int32_t row = pending_community;
    // Cleared first for the same reason as the chance row: a payment must not bring the card back.
    pending_community = -1;
    if (row < 0 || row >= COMMUNITY_DECK_SIZE) return;
    const CommunityCard& card = COMMUNITY_DECK[row];
    Player& p = player();
    bool moved = false;
    switch (card.action) {
        case CommunityAction::ADVANCE_TO:
            // The one target in this deck is Go, so the move pays 200 and no property screen
            // follows.
            advance_to(card.value);
            moved = true;
            break;
        case CommunityAction::COLLECT:
            p.money += card.value;
            break;
        case CommunityAction::PAY:
            open_payment(nullptr, card.value, "COMMUNITY CHEST");
            return;
        case CommunityAction::COLLECT_FROM_EACH:
            for (int seat = 0; seat < num_players; ++seat) {
                if (seat == current_player) continue;
                players[seat].money -= card.value;
                p.money += card.value;
            }
            break;
        case CommunityAction::GO_TO_JAIL:
            p.position = TILE_JAIL;
            // jail_turns is already 0 here, because each way out of jail resets it.
            p.in_jail = true;
            break;
        case CommunityAction::GET_OUT_OF_JAIL_FREE:
            ++p.jail_free_cards;
            break;
        case CommunityAction::REPAIRS:
            break;
    }
    after_card_move(moved);
}

// Opens the screen directly and not through pending_property, since the dice screen is already
// gone by the time a card takes effect.
void TycoraGame::after_card_move(bool moved) {
    // Only a street, railroad or utility reacts to a card move: no tax, card or jail follows.
    if (moved && is_purchasable(TYCORA_BOARD[player().position].type))
        open_property_screen(player().position);
}
