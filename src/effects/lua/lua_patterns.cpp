/*
 * Implements Lua's find, match, gmatch and gsub with a backtracking matcher whose work counts
 * against the script's time budget. The entry points set up a MatchState over subject and pattern,
 * then call match at successive start positions, resetting the captures before each attempt. match
 * calls itself through the repetition and capture helpers and returns the end of the match, or
 * nullptr after undoing the captures it made. step counts the work and consults check_budget at
 * intervals. Bad patterns leave through Lua errors, so no caller sees a half-finished result.
 */
#include "effects/lua/lua_patterns.hpp"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "effects/lua/lua_time_budget.hpp"

namespace glowmere::effects::lua {
namespace {

// Same limits and special characters as the standard library.
constexpr int kMaxCalls = 200;  // recursion depth of one match
constexpr int kMaxCaptures = 32;
constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// Real capture lengths are zero or more, so these negative markers cannot be mistaken for one.
constexpr std::ptrdiff_t kCapUnfinished = -1;
constexpr std::ptrdiff_t kCapPosition = -2;
// The clock is read once per this many matcher steps.
constexpr unsigned kStepsPerBudgetCheck = 1u << 12;

int uchar(char c) { return static_cast<unsigned char>(c); }

// State of one search. The pointers borrow the Lua strings, which must stay referenced while it is
// in use. matchdepth counts down the recursion left, and capture entries below level are the ones
// in use.
struct MatchState {
    const char* src_init;
    const char* src_end;
    const char* p_end;
    lua_State* L;
    int matchdepth;
    int level;
    unsigned steps;
    struct {
        const char* init;
        std::ptrdiff_t len;
    } capture[kMaxCaptures];
};

// Every unit of matcher work goes through here.
void step(MatchState* ms) {
    // The counter may wrap around without harm: the interval is a power of two, so the checks stay
    // evenly spaced.
    if (++ms->steps % kStepsPerBudgetCheck == 0) check_budget(ms->L);
}

const char* match(MatchState* ms, const char* s, const char* p);

// Takes the digit character of a back reference and returns a zero-based index: '1' gives 0, while
// '0' gives -1 and raises the error. A group that is still open is refused too, because it has no
// length yet.
int check_capture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished) {
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    }
    return l;
}

// Searches from the newest capture down, so a ')' closes the innermost open group: in "(a(b))" the
// first one closes capture 1, the second capture 0.
int capture_to_close(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--) {
        if (ms->capture[level].len == kCapUnfinished) return level;
    }
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after the single item at p, where a repetition sign may stand: for
// "%d+" and "[a-z]+" that is the '+'. Nothing is matched here.
const char* class_end(MatchState* ms, const char* p) {
    switch (*p++) {
        case kEsc:
            if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The body runs before the test, so a ']' directly after '[' or '[^' is a member of
            // the set: "[]]" is a set holding ']'.
            do {  // look for a ']'
                if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (missing ']')");
                if (*(p++) == kEsc && p < ms->p_end) p++;  // skip escapes (e.g. '%]')
            } while (*p != ']');
            return p + 1;
        default: return p;
    }
}

// c must be a value from uchar, since the ctype functions accept no negative characters.
bool match_class(int c, int cl) {
    int res;
    switch (std::tolower(cl)) {
        case 'a': res = std::isalpha(c); break;
        case 'c': res = std::iscntrl(c); break;
        case 'd': res = std::isdigit(c); break;
        case 'g': res = std::isgraph(c); break;
        case 'l': res = std::islower(c); break;
        case 'p': res = std::ispunct(c); break;
        case 's': res = std::isspace(c); break;
        case 'u': res = std::isupper(c); break;
        case 'w': res = std::isalnum(c); break;
        case 'x': res = std::isxdigit(c); break;
        case 'z': res = (c == 0); break;  // deprecated, still accepted
        // Not a class letter, so the escaped character stands for itself, as in "%.". Returning
        // here also skips the inversion below for other capitals.
        default: return cl == c;
    }
    // A capital letter inverts its class: "%D" accepts what "%d" rejects.
    if (std::isupper(cl)) res = !res;
    return res != 0;
}

// p points at '[', ec at the closing ']'.
bool match_bracket_class(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEsc) {
            p++;
            if (match_class(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && (p + 2 < ec)) {
            // A range needs an end before ec, so the '-' in "[a-]" is an ordinary member. In
            // "[a-f]" p now stands on 'f' and p - 2 on 'a'.
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one subject character against the item from p to ep. The end of the subject fails every
// item, which is what stops the repetition loops.
bool single_match(MatchState* ms, const char* s, const char* p, const char* ep) {
    if (s >= ms->src_end) return false;
    const int c = uchar(*s);
    switch (*p) {
        case '.': return true;
        case kEsc: return match_class(c, uchar(*(p + 1)));
        case '[': return match_bracket_class(c, p, ep - 1);
        default: return uchar(*p) == c;
    }
}

const char* match_balance(MatchState* ms, const char* s, const char* p) {
    if (p >= ms->p_end - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p) return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int cont = 1;
    while (++s < ms->src_end) {
        step(ms);
        // The closer is tested before the opener, so a pair of equal delimiters ends at the second
        // one. For "%b()" on "(a(b)c)d" the count runs 1, 2, 1, 0 and the result points at 'd'.
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

// Counts how far the item repeats, then gives back one repetition at a time until the rest of the
// pattern fits. For "a*ab" on "aaab" it counts 3, fails there, and succeeds with 2.
const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep)) {
        step(ms);
        i++;
    }
    while (i >= 0) {  // try with the longest repetition first
        const char* res = match(ms, s + i, ep + 1);
        if (res != nullptr) return res;
        i--;
    }
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character only when that fails, so "<.->"
// on "<a><b>" stops at the first '>'. The budget is charged by match, which each pass calls.
const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = match(ms, s, ep + 1);
        if (res != nullptr) return res;
        if (!single_match(ms, s, p, ep)) return nullptr;
        s++;
    }
}

// The rest of the pattern is matched from inside this call, so a failure comes back here and the
// capture can be dropped before another branch is tried.
const char* start_capture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what) {
    const int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = match(ms, s, p);
    if (res == nullptr) ms->level--;  // undo capture
    return res;
}

const char* end_capture(MatchState* ms, const char* s, const char* p) {
    const int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    // Reopened, so that backtracking inside the group can close it at another place.
    if (res == nullptr) ms->capture[l].len = kCapUnfinished;
    return res;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
    l = check_capture(ms, l);
    // A position capture's length of -2 becomes a huge unsigned value here, so the length test
    // fails and memcmp is not reached.
    const auto len = static_cast<std::size_t>(ms->capture[l].len);
    if (static_cast<std::size_t>(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) {
        return s + len;
    }
    return nullptr;
}

// Matches the pattern from p at s and returns the end of the match or nullptr. Items with a single
// way to go on jump back to init and use no recursion depth, so a long literal pattern needs one
// level; repetitions and captures recurse, because they may have to backtrack.
const char* match(MatchState* ms, const char* s, const char* p) {
    if (ms->matchdepth-- == 0) luaL_error(ms->L, "pattern too complex");
    step(ms);
init:
    if (p != ms->p_end) {
        switch (*p) {
            case '(':
                if (*(p + 1) == ')') {
                    s = start_capture(ms, s, p + 2, kCapPosition);
                } else {
                    s = start_capture(ms, s, p + 1, kCapUnfinished);
                }
                break;
            case ')': s = end_capture(ms, s, p + 1); break;
            case '$':
                if ((p + 1) != ms->p_end) goto dflt;  // not the end of the pattern
                s = (s == ms->src_end) ? s : nullptr;
                break;
            case kEsc:
                switch (*(p + 1)) {
                    case 'b':
                        s = match_balance(ms, s, p + 2);
                        if (s != nullptr) {
                            // Skips '%', 'b' and the two delimiters.
                            p += 4;
                            goto init;
                        }
                        break;
                    case 'f': {
                        p += 2;
                        if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                        const char* ep = class_end(ms, p);
                        // A frontier matches between a character outside the set and one inside
                        // it, consuming nothing: "%f[%w]" on "the cat" fits at offsets 0 and 4.
                        // The start of the subject counts as preceded by '\0', and at its end *s
                        // reads the terminating zero of the Lua string.
                        const char previous = (s == ms->src_init) ? '\0' : *(s - 1);
                        if (!match_bracket_class(uchar(previous), p, ep - 1) &&
                            match_bracket_class(uchar(*s), p, ep - 1)) {
                            p = ep;
                            goto init;
                        }
                        s = nullptr;
                        break;
                    }
                    case '0':
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9':
                        s = match_capture(ms, s, uchar(*(p + 1)));
                        if (s != nullptr) {
                            p += 2;
                            goto init;
                        }
                        break;
                    default: goto dflt;
                }
                break;
            default:
            dflt : {
                const char* ep = class_end(ms, p);
                if (!single_match(ms, s, p, ep)) {
                    if (*ep == '*' || *ep == '?' || *ep == '-') {  // accept empty?
                        p = ep + 1;
                        goto init;
                    }
                    s = nullptr;
                } else {
                    switch (*ep) {
                        case '?': {
                            // Tries with the character first; if the rest then fails, goes on
                            // without it.
                            const char* res = match(ms, s + 1, ep + 1);
                            if (res != nullptr) {
                                s = res;
                            } else {
                                p = ep + 1;
                                goto init;
                            }
                            break;
                        }
                        // One character has matched already, so zero further repetitions are
                        // enough.
                        case '+': s = max_expand(ms, s + 1, p, ep); break;
                        case '*': s = max_expand(ms, s, p, ep); break;
                        case '-': s = min_expand(ms, s, p, ep); break;
                        default:
                            s++;
                            p = ep;
                            goto init;
                    }
                }
                break;
            }
        }
    }
    // Successes and plain failures both pass here, so the depth is back at its old value for the
    // caller's next attempt.
    ms->matchdepth++;
    return s;
}

// Sets *cap and returns the length of capture i. A position capture instead pushes its one-based
// integer and returns kCapPosition, so the caller must use that stack value. With no captures at
// all, index 0 means the whole match.
std::ptrdiff_t get_one_capture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
    if (i >= ms->level) {
        if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *cap = s;
        return e - s;  // the whole match
    }
    const std::ptrdiff_t capl = ms->capture[i].len;
    *cap = ms->capture[i].init;
    if (capl == kCapUnfinished) {
        luaL_error(ms->L, "unfinished capture");
    } else if (capl == kCapPosition) {
        lua_pushinteger(ms->L, (ms->capture[i].init - ms->src_init) + 1);
    }
    return capl;
}

void push_one_capture(MatchState* ms, int i, const char* s, const char* e) {
    const char* cap;
    const std::ptrdiff_t l = get_one_capture(ms, i, s, e, &cap);
    if (l != kCapPosition) lua_pushlstring(ms->L, cap, static_cast<std::size_t>(l));
}

int push_captures(MatchState* ms, const char* s, const char* e) {
    // A null s, as find passes, suppresses the whole match; otherwise a pattern without captures
    // yields it as one value.
    const int nlevels = (ms->level == 0 && s != nullptr) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++) push_one_capture(ms, i, s, e);
    return nlevels;
}

// True when the pattern has no special characters (embedded zeros included).
bool no_specials(const char* p, std::size_t l) {
    std::size_t upto = 0;
    do {
        // strpbrk stops at a zero byte, so the pattern is scanned piece by piece: in "a\0b%" the
        // first pass sees "a" and the second, from offset 2, finds the '%'.
        if (std::strpbrk(p + upto, kSpecials) != nullptr) return false;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= l);
    return true;
}

void prep_state(MatchState* ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    ms->L = L;
    ms->matchdepth = kMaxCalls;
    ms->src_init = s;
    ms->src_end = s + ls;
    ms->p_end = p + lp;
    ms->level = 0;
    ms->steps = 0;
}

void reprep_state(MatchState* ms) { ms->level = 0; }

// Turns a Lua start position into one of at least 1, so callers can subtract 1 without wrapping.
// With length 5, -2 gives 4, while 0 and -9 give 1. Positions past the end are returned as they
// are and left to the caller.
std::size_t pos_relat_i(lua_Integer pos, std::size_t len) {
    if (pos > 0) return static_cast<std::size_t>(pos);
    if (pos == 0) return 1;
    if (pos < -static_cast<lua_Integer>(len)) return 1;
    return len + static_cast<std::size_t>(pos) + 1;
}

int find_aux(lua_State* L, bool find) {
    check_budget(L);
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const std::size_t init = pos_relat_i(luaL_optinteger(L, 3, 1), ls) - 1;
    // A start exactly at the end is allowed, since an empty match fits there: find("abc", "", 4)
    // returns 4 and 3.
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || no_specials(p, lp))) {
        // memmem runs in linear time, unlike a naive search.
        const void* s2 = lp == 0 ? s + init : memmem(s + init, ls - init, p, lp);
        if (s2 != nullptr) {
            const auto at = static_cast<const char*>(s2) - s;
            lua_pushinteger(L, at + 1);
            lua_pushinteger(L, at + static_cast<lua_Integer>(lp));
            return 2;
        }
    } else {
        MatchState ms;
        const char* s1 = s + init;
        const bool anchor = (*p == '^');
        if (anchor) {
            p++;
            lp--;
        }
        prep_state(&ms, L, s, ls, p, lp);
        do {
            reprep_state(&ms);
            const char* res = match(&ms, s1, p);
            if (res != nullptr) {
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, res - s);
                    // Without captures just the two indices are returned, as the null arguments
                    // add no whole match.
                    return push_captures(&ms, nullptr, nullptr) + 2;
                }
                return push_captures(&ms, s1, res);
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    luaL_pushfail(L);
    return 1;
}

// Iterator state kept in a userdata between calls; src is where the next search starts.
struct GMatchState {
    const char* src;
    const char* p;
    const char* lastmatch;
    MatchState ms;
};

int gmatch_aux(lua_State* L) {
    check_budget(L);
    auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that created it, and results
    // and errors must go to the caller's stack.
    gm->ms.L = L;
    for (const char* src = gm->src; src <= gm->ms.src_end; src++) {
        reprep_state(&gm->ms);
        const char* e = match(&gm->ms, src, gm->p);
        // Refuses a match ending where the last one ended. "%a*" on "ab" yields "ab", then the
        // empty match at the end is skipped and the loop finishes.
        if (e != nullptr && e != gm->lastmatch) {
            gm->src = gm->lastmatch = e;
            return push_captures(&gm->ms, src, e);
        }
    }
    return 0;
}

// Appends the replacement string, expanding "%0" to the whole match, "%1" to "%9" to captures and
// "%%" to a percent sign. "%1" also gives the whole match when the pattern has no captures.
void add_s(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l;
    lua_State* L = ms->L;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(news, kEsc, l))) != nullptr) {
        luaL_addlstring(b, news, static_cast<std::size_t>(p - news));
        p++;  // skip the escape
        if (*p == kEsc) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else if (std::isdigit(uchar(*p))) {
            const char* cap;
            const std::ptrdiff_t resl = get_one_capture(ms, *p - '1', s, e, &cap);
            if (resl == kCapPosition) {
                // get_one_capture has pushed the position; luaL_addvalue appends and pops it.
                luaL_addvalue(b);
            } else {
                luaL_addlstring(b, cap, static_cast<std::size_t>(resl));
            }
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
        }
        l -= static_cast<std::size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// Appends the replacement for one match and tells whether it replaced the text. A table is looked
// up by the first capture, or by the whole match if there is none; a function receives all
// captures.
bool add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr) {
    lua_State* L = ms->L;
    switch (tr) {
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = push_captures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            push_one_capture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
        default: add_s(ms, b, s, e); return true;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false: keep the original text
        // The value must go before the buffer is used again, because a luaL_Buffer may keep its
        // own slot on top of the stack.
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
    return true;
}

}  // namespace

int bounded_find(lua_State* L) { return find_aux(L, true); }

int bounded_match(lua_State* L) { return find_aux(L, false); }

int bounded_gmatch(lua_State* L) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = pos_relat_i(luaL_optinteger(L, 3, 1), ls) - 1;
    lua_settop(L, 2);  // the strings stay referenced by the closure
    auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    if (init > ls) init = ls + 1;  // start after the string's end: no match
    prep_state(&gm->ms, L, s, ls, p, lp);
    gm->src = s + init;
    // A leading '^' is not stripped here, so gmatch treats it as an ordinary character rather than
    // an anchor.
    gm->p = p;
    gm->lastmatch = nullptr;
    // Subject, pattern and userdata become upvalues 1 to 3; gmatch_aux reads the third, and the
    // first two keep the borrowed strings alive.
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

int bounded_gsub(lua_State* L) {
    check_budget(L);
    std::size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastmatch = nullptr;
    const int tr = lua_type(L, 3);
    // An empty pattern can match before each character and once at the end, hence the length plus
    // one: "abc" allows 4 replacements.
    const lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    const bool anchor = (*p == '^');
    lua_Integer n = 0;
    bool changed = false;
    MatchState ms;
    luaL_Buffer b;
    luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        lp--;
    }
    prep_state(&ms, L, src, srcl, p, lp);
    while (n < max_s) {
        reprep_state(&ms);
        const char* e = match(&ms, src, p);
        // An empty match right after the previous one is refused, so "%w*" on "abc" is replaced
        // once. The next branch then copies one character, which keeps the loop moving.
        if (e != nullptr && e != lastmatch) {
            n++;
            changed = add_value(&ms, &b, src, e, tr) || changed;
            src = lastmatch = e;
        } else if (src < ms.src_end) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    // If no match was replaced, for example because a function returned nil each time, the
    // original string is returned and the buffer is dropped. n still counts those matches.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, static_cast<std::size_t>(ms.src_end - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

}  // namespace glowmere::effects::lua
