// The particle script compiler. Syntax errors are thrown as their message
// text and caught by compile, which keeps the message and reports failure.
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/texture_manager.h"
#include "platform/ascii_text.h"
#include "scene/particle_emitter.h"
#include "scene/particle_event.h"
#include "scene/particle_tokenizer.h"

namespace {

// Carries a message from the point of failure up to compile. parse_sequence_block catches it on
// the way only to free a half-built event, then rethrows it.
struct ScriptError {
  std::string text;
};

// Being noreturn, it lets the parsers end a branch with fail and no return value after it.
[[noreturn]] void fail(std::string text) { throw ScriptError{std::move(text)}; }

// One buffer serves all emitters, so each compile overwrites the result of the one before; read
// message() before compiling the next script.
char compile_message[ParticleEmitter::kMessageSize] = {};

// A number token as a decimal float: reading stops at the first character
// that cannot continue a number ("2abc" reads 2).
float read_number(const char* text) {
  // Holds at most 63 characters of the number; the rest is not read.
  char digits[64];
  size_t n = 0;
  // The test of text[n] must stay: strchr also finds the terminating zero, so the loop would
  // otherwise run past the end of the text. The filter also stops strtof from taking forms such as
  // hexadecimal: "0x10" reads 0 here, not 16.
  while (text[n] && n + 1 < sizeof digits && std::strchr("0123456789+-.eE", text[n])) {
    digits[n] = text[n];
    ++n;
  }
  digits[n] = 0;
  return std::strtof(digits, nullptr);
}

// A string token less `strip` characters at each end, cut to fit `size`.
void inner_text(char* dest, size_t size, const char* token, size_t strip) {
  const size_t len = std::strlen(token);
  // With strip 2 a token of 10 characters keeps 6, copied from index 2, and a token of 4 or fewer
  // gives an empty string. The result is then cut to size - 1 to leave room for the closing zero.
  const size_t keep = len > 2 * strip ? len - 2 * strip : 0;
  const size_t n = keep < size - 1 ? keep : size - 1;
  std::memcpy(dest, token + (keep ? strip : 0), n);
  dest[n] = 0;
}

bool is(const ParticleToken& t, const char* word) { return equal_nocase(t.text, word); }

}  // namespace

void ParticleEmitter::set_message(const char* text) { copy_text(compile_message, sizeof compile_message, text); }

const char* ParticleEmitter::message() { return compile_message; }

// Reads the position of the one shared tokenizer, so a second compile must not start while this
// one is parsing. Off the list it gives a fixed empty token, which lets callers look at kind and
// text without a null test.
const ParticleToken& ParticleEmitter::current() const {
  static const ParticleToken none{"", ptok::kOther, 0};
  const ParticleToken* t = particle_tokenizer.at(particle_tokenizer.tokens.get_position());
  return t ? *t : none;
}

// Steps forward and returns the new current token. Standing on the last token already is an error,
// so a block that lacks its closing brace ends with a message instead of looping.
const ParticleToken& ParticleEmitter::next_token() {
  DynArray& list = particle_tokenizer.tokens;
  if (list.get_position() >= list.size()) fail("Unexpected end-of-file.");
  list.go(list.get_position() + 1);
  return current();
}

// Only looks at the current token; moving past it is left to the caller.
void ParticleEmitter::expect(i32 kind, const char* text) const {
  if (current().kind != kind) fail(text);
}

// Replaces the emitter's sequences with those of the script. The header must read ParticleSystem,
// a quoted name, the version and an opening brace, in that order. An error thrown while parsing
// becomes the stored message and a false result; the sequences are then freed, but the name and
// system properties read before the error keep their new values.
bool ParticleEmitter::compile(const char* text) {
  // Owned sequences are deleted and borrowed ones given back before the parser adds anything, so
  // new sequences never land in a library's list.
  free_sequences();
  // The success text is set in advance and stays unless one of the handlers below replaces it.
  set_message(kCompiledMessage);
  try {
    particle_tokenizer.reset();
    particle_tokenizer.tokenize(text ? text : "");
    particle_tokenizer.tokens.rewind();
    if (particle_tokenizer.count() < 2) fail("This script is too small to be valid.");
    expect(ptok::kParticleSystem, "First word must be ParticleSystem.");
    next_token();
    expect(ptok::kString, "Must name particle system.");
    char system_name[kNameSize];
    inner_text(system_name, sizeof system_name, current().text, 1);
    set_name(system_name);
    next_token();
    expect(ptok::kNumber, "Must have version number.");
    // The version is compared as text, not as a number: "1.0" is refused although it equals 1.00.
    if (std::strcmp(current().text, kVersion) != 0)
      fail(std::string("Version number mismatched.  The program currently supports version ") + kVersion + ".");
    next_token();
    expect(ptok::kOpenBrace, "Missing opening brace for ParticleSystem block.");
    parse_system_block();
    // Drawn once the whole block is read, when position_range has its final value.
    position = position_range.random();
    return true;
  } catch (const ScriptError& e) {
    set_message(e.text.c_str());
  } catch (...) {
    set_message("Unhandled exception in ParticleEmitter::compile.");
  }
  // Reached only after a handler: drops the sequences that were parsed, wholly or in part, before
  // the error.
  free_sequences();
  return false;
}

// Reads system properties, then sequences, up to the closing brace. It stops on that brace without
// stepping past it, since it may be the last token and next_token would then fail.
void ParticleEmitter::parse_system_block() {
  // Covers an emitter compiled without init. free_sequences has already pointed sequences at
  // own_list_, so a null here means that there is no own list to lose.
  if (!sequences) sequences = own_list_ = new DynArray(sizeof(ParticleSequence*), kSequenceGrowth);
  bool in_sequences = false;
  next_token();
  while (current().kind != ptok::kCloseBrace) {
    const ParticleToken& t = current();
    switch (t.kind) {
      case ptok::kEventSequence: {
        in_sequences = true;
        ParticleSequence* seq = new ParticleSequence;
        // Added before it is parsed, for two reasons: parse_sequence_block works on the last
        // sequence in the list, and free_sequences can delete it if parsing throws.
        sequences->add(&seq);
        parse_sequence_block();
        break;
      }
      case ptok::kSystemVector:
      case ptok::kNumberProperty: {
        if (in_sequences) fail("Cannot specify any particle system properties after specifying sequences.");
        const bool vector = t.kind == ptok::kSystemVector;
        // Kept now, because current() will be the value by the time the keyword is compared.
        const char* word = t.text;
        next_token();
        expect(ptok::kEquals, "Expected equals sign!");
        next_token();
        if (vector) {
          position_range = parse_vector();
          break;
        }
        const ValueRange v = parse_value();
        // Blend modes are single numbers taken from the lower bound, so Random(2, 5) would give 2.
        if (equal_nocase(word, "SOURCEBLENDING"))
          source_blend = u16(trunc_i32(v.lo));
        else if (equal_nocase(word, "DESTBLENDING"))
          dest_blend = u16(trunc_i32(v.lo));
        else
          fail("Unknown particle system property!");
        break;
      }
      default:
        fail(std::string("Unexpected \"") + t.text + "\" in Particle System Block!");
    }
  }
}

namespace {

// A kind-24 keyword's field of a sequence; false for the system ones.
bool set_number_property(ParticleSequence& s, const char* word, const ValueRange& v) {
  struct Entry {
    const char* word;
    void (*set)(ParticleSequence&, const ValueRange&);
  };
  // Fields that hold one number take the lower bound, except NUMPARTICLES, which takes the upper:
  // Random(10, 20) gives a max_particles of 20. TIMEDELAY is multiplied by 1000, so 1.5 becomes
  // 1500. The fields set through trunc_byte keep only the low byte, so 256 would become 0.
  static const Entry kEntries[] = {
      {"LIFETIME", [](ParticleSequence& q, const ValueRange& r) { q.life = r; }},
      {"EMITRATE", [](ParticleSequence& q, const ValueRange& r) { q.emit_rate = r; }},
      {"NUMPARTICLES", [](ParticleSequence& q, const ValueRange& r) { q.max_particles = trunc_i32(r.hi); }},
      {"LOOP", [](ParticleSequence& q, const ValueRange& r) { q.limited = trunc_i32(r.lo); }},
      {"TIMEDELAY", [](ParticleSequence& q, const ValueRange& r) { q.start_delay = r.lo * 1000; }},
      {"FOLLOWCAMERA", [](ParticleSequence& q, const ValueRange& r) { q.facing = trunc_byte(r.lo); }},
      {"SELFROTATION", [](ParticleSequence& q, const ValueRange& r) { q.spin_on = trunc_byte(r.lo); }},
      {"SELFROTSPEED", [](ParticleSequence& q, const ValueRange& r) { q.spin_speed = r; }},
      {"HAS_ROTATION", [](ParticleSequence& q, const ValueRange& r) { q.orbit_on = trunc_byte(r.lo); }},
      {"ROTATION_SPEED", [](ParticleSequence& q, const ValueRange& r) { q.orbit_speed = r; }},
      {"ISSMO", [](ParticleSequence& q, const ValueRange& r) { q.model_particles = trunc_byte(r.lo); }},
      {"RCHANGE", [](ParticleSequence& q, const ValueRange& r) { q.random_frames = trunc_byte(r.lo); }},
      {"TEXTURENUMBER", [](ParticleSequence& q, const ValueRange& r) { q.frame_count = trunc_i32(r.lo); }},
      {"TEXTUREPERIOD", [](ParticleSequence& q, const ValueRange& r) { q.frame_period = r.lo; }},
      {"ORIR", [](ParticleSequence& q, const ValueRange& r) { q.extra_roll = r.lo; }},
  };
  for (const Entry& e : kEntries)
    if (equal_nocase(word, e.word)) {
      e.set(s, v);
      return true;
    }
  return false;
}

// The first three properties keep the whole range. The others are fixed vectors made of the lower
// bounds, so XYZ(Random(1, 2), 0, 0) is stored as (1, 0, 0). A keyword not listed here changes
// nothing.
void set_vector_property(ParticleSequence& s, const char* word, const VectorRange& v) {
  if (equal_nocase(word, "SPAWNDIR"))
    s.spawn_velocity = v;
  else if (equal_nocase(word, "EMITRADIUS"))
    s.spawn_radius = v;
  else if (equal_nocase(word, "GRAVITY"))
    s.gravity = v;
  else if (equal_nocase(word, "ORIENTATION"))
    s.orientation = v.min;
  else if (equal_nocase(word, "SELFROTAXIS"))
    s.spin_axis = v.min;
  else if (equal_nocase(word, "ROTATION_CENTER"))
    s.orbit_centre = v.min;
  else if (equal_nocase(word, "ROTATION_AXIS"))
    s.orbit_axis = v.min;
  else if (equal_nocase(word, "OFFSET"))
    s.offset = v.min;
}

}  // namespace

// Fills the sequence that the caller has just added. It starts on the sequence keyword and ends on
// the token after the closing brace. Properties come first and events after them: the first time
// specifier sets in_events, and from then on property_start refuses further properties.
void ParticleEmitter::parse_sequence_block() {
  // Sequences count from 1, so the count is also the number of the last one; the list must not be
  // empty.
  ParticleSequence& seq = *sequence(sequence_count());
  next_token();
  expect(ptok::kString, "Must name particle sequence block!");
  inner_text(seq.name, sizeof seq.name, current().text, 2);
  next_token();
  expect(ptok::kOpenBrace, "Expected opening brace for particle sequence block!");
  next_token();
  bool in_events = false;
  // The checks every property shares: before the events, then "=".
  auto property_start = [&] {
    if (in_events) fail("Cannot specify any sequence properties after specifying events.");
    next_token();
    expect(ptok::kEquals, "Expected equals sign!");
    next_token();
  };
  while (current().kind != ptok::kCloseBrace) {
    const ParticleToken& t = current();
    // property_start moves the tokenizer on, so the keyword is held here for the setters and the
    // error text.
    const char* word = t.text;
    switch (t.kind) {
      case ptok::kTexture:
      case ptok::kModel: {
        const bool texture = t.kind == ptok::kTexture;
        property_start();
        expect(ptok::kString, "Expected filename after texture sequence property.");
        if (texture) {
          inner_text(seq.texture_name, sizeof seq.texture_name, current().text, 2);
          // A second texture line replaces the first, so the texture already held is released
          // before the new one is fetched.
          if (seq.texture) texture_manager.release_texture(seq.texture);
          seq.texture = texture_manager.get_texture(seq.texture_name, 1, 0, 0);
        } else {
          char model[ParticleSequence::kNameSize];
          inner_text(model, sizeof model, current().text, 2);
          // An empty name leaves model_name as it was.
          if (model[0]) copy_text(seq.model_name, sizeof seq.model_name, model);
        }
        next_token();
        break;
      }
      case ptok::kFade:
      case ptok::kAt:
      case ptok::kInitial:
      case ptok::kFinal: {
        in_events = true;
        // Declared outside the try so that both handlers can delete it; if the time specifier
        // already fails it is still null, and deleting null does nothing.
        ParticleEvent* e = nullptr;
        try {
          ValueRange time;
          u8 fade = 0;
          parse_time(time, fade, seq);
          const i32 kind = current().kind;
          if (kind != ptok::kTimedNumber && kind != ptok::kTimedVector && kind != ptok::kTimedColor)
            fail("Expecting particle property after time specifier!");
          e = create_event(current().text);
          if (!e) fail("Unknown event type, or there was an error creating this event.");
          // Checked before the arguments are read, so a wrongly faded event reports this error and
          // not one about its value.
          if (fade && !e->can_fade()) fail("Fading is not supported on this event.");
          // The event reads its own equals sign and value through this emitter and leaves the
          // token after them current, ready for the next turn of the loop.
          e->parse(*this);
          e->owner = &seq;
          e->time = time;
          e->fade = fade;
          // Only a fully read event with its owner and time set is handed over; until then the
          // handlers below are responsible for deleting it.
          seq.add_event(e);
        } catch (const ScriptError&) {
          delete e;
          throw;
        } catch (...) {
          delete e;
          // Thrown from inside a handler, this does not reach the sibling handler above, so the
          // event is deleted once and the error goes on to compile.
          fail("Unhandled exception creating event!");
        }
        break;
      }
      case ptok::kNumberProperty: {
        property_start();
        const ValueRange v = parse_value();
        if (!set_number_property(seq, word, v)) fail("Unknown sequence numeric property!");
        break;
      }
      case ptok::kVectorProperty: {
        property_start();
        set_vector_property(seq, word, parse_vector());
        break;
      }
      case ptok::kColorOp:
        property_start();
        seq.colour_op = parse_color_op();
        break;
      case ptok::kAlphaOp:
        property_start();
        seq.alpha_op = parse_alpha_op();
        break;
      default:
        fail(std::string("Unexpected \"") + word + "\" in Sequence Block!");
    }
  }
  // Runs when every property and event of the block has been read. The step after it gives the
  // system block its next keyword or its own closing brace.
  seq.finish();
  next_token();
}

u32 ParticleEmitter::parse_color_op() {
  expect(ptok::kColorOpMode, "Expecting color op mode (COLOR_MODULATE, COLOR_VERTEX or COLOR_TEXTURE).");
  const ParticleToken& t = current();
  // Needs no starting value: fail does not return, so op is set whenever the end is reached.
  u32 op;
  if (is(t, "COLOR_MODULATE"))
    op = 0;
  else if (is(t, "COLOR_VERTEX"))
    op = 1;
  else if (is(t, "COLOR_TEXTURE"))
    op = 2;
  else
    fail("Invalid color op mode!");
  next_token();
  return op;
}

// The values are those of the colour modes times 16 (0, 16, 32), so they share no bits with the
// colour values 0 to 2.
u32 ParticleEmitter::parse_alpha_op() {
  expect(ptok::kAlphaOpMode, "Expecting alpha op mode (ALPHA_MODULATE, ALPHA_VERTEX or ALPHA_TEXTURE).");
  const ParticleToken& t = current();
  u32 op;
  if (is(t, "ALPHA_MODULATE"))
    op = 0;
  else if (is(t, "ALPHA_VERTEX"))
    op = 16;
  else if (is(t, "ALPHA_TEXTURE"))
    op = 32;
  else
    fail("Invalid alpha op mode!");
  next_token();
  return op;
}

// Reads the time specifier and leaves the event's property keyword current. "at" keeps the range
// as written, "initial" gives 0 to 0, and "final" gives the longest lifetime for both bounds.
void ParticleEmitter::parse_time(ValueRange& time, u8& fade, const ParticleSequence& seq) {
  fade = 0;
  if (current().kind == ptok::kFade) {
    next_token();
    expect(ptok::kSo, "Expecting \"so\" after \"fade\".");
    fade = 1;
    next_token();
  }
  switch (current().kind) {
    case ptok::kAt:
      next_token();
      time = parse_value();
      return;
    case ptok::kInitial:
      if (fade) fail("Cannot use \"fade so\" modifier on \"initial\" times.");
      time = ValueRange{0, 0};
      next_token();
      return;
    case ptok::kFinal:
      // Uses the lifetime read so far. It cannot change later, because no property is accepted
      // once an event has begun. With a lifetime of Random(2, 4) the time is 4 to 4.
      time = ValueRange{seq.life.hi, seq.life.hi};
      next_token();
      return;
    default:
      fail("Expected time specifier: \"[fade so] at\", \"initial\", or \"[fade so] final\"");
  }
}

// A plain number fills both bounds, so 3 becomes 3 to 3, while Random(1, 3) becomes 1 to 3. Either
// way the token after the value is current on return, which the block loops and parse_components
// rely on.
ValueRange ParticleEmitter::parse_value() {
  ValueRange v;
  if (current().kind == ptok::kNumber) {
    v.lo = v.hi = read_number(current().text);
    next_token();
    return v;
  }
  if (current().kind != ptok::kRandom) fail("Expecting either Random(...) or a number value.");
  next_token();
  expect(ptok::kOpen, "Expecting opening paren after Random keyword.");
  next_token();
  // Both bounds must be number tokens, so one Random cannot stand inside another.
  expect(ptok::kNumber, "Expecting first number within Random(...).");
  v.lo = read_number(current().text);
  next_token();
  expect(ptok::kComma, "Expecting comma within Random(...).");
  next_token();
  expect(ptok::kNumber, "Expecting second number within Random(...).");
  v.hi = read_number(current().text);
  next_token();
  expect(ptok::kClose, "Missing close paren on Random(...).");
  next_token();
  return v;
}

namespace {

// n values after KEYWORD "(", separated by commas, closed by ")".
template <int N>
void parse_components(ParticleEmitter& c, ValueRange (&out)[N], i32 keyword, const char* expect_keyword,
                      const char* expect_open, const char* expect_comma) {
  c.expect(keyword, expect_keyword);
  c.next_token();
  c.expect(ptok::kOpen, expect_open);
  c.next_token();
  // A comma is required before each component but the first, and the closing parenthesis after the
  // last, so both too few and too many components are errors.
  for (int i = 0; i < N; ++i) {
    if (i) {
      c.expect(ptok::kComma, expect_comma);
      c.next_token();
    }
    // Each component may be its own Random(...), independent of the others.
    out[i] = c.parse_value();
  }
  c.expect(ptok::kClose, "Expecting ) to close vector.");
  c.next_token();
}

}  // namespace

// Turns three ranges into two corners: XYZ(Random(1, 2), 5, 0) gives min (1, 5, 0) and max (2, 5,
// 0).
VectorRange ParticleEmitter::parse_vector() {
  ValueRange v[3];
  parse_components(*this, v, ptok::kXyz, "Expecting XYZ(...)!", "Expecting ( after XYZ!",
                   "Vector components must be seperated by a comma.");
  VectorRange r;
  r.min = Vector3{v[0].lo, v[1].lo, v[2].lo};
  r.max = Vector3{v[0].hi, v[1].hi, v[2].hi};
  return r;
}

// Splits the four ranges into a colour of lower bounds and one of upper bounds. Each channel keeps
// the low byte of its whole part: 127.9 gives 127, and 256 wraps to 0.
ColorRange ParticleEmitter::parse_color() {
  ValueRange v[4];
  parse_components(*this, v, ptok::kRgba, "Expecting RGBA(...)!", "Expecting ( after RGBA!",
                   "Color components must be seperated by a comma.");
  ColorRange r;
  r.first = ColorRGBA(trunc_byte(v[0].lo), trunc_byte(v[1].lo), trunc_byte(v[2].lo), trunc_byte(v[3].lo));
  r.second = ColorRGBA(trunc_byte(v[0].hi), trunc_byte(v[1].hi), trunc_byte(v[2].hi), trunc_byte(v[3].hi));
  return r;
}

// The caller owns the new event. An unknown keyword gives null, which parse_sequence_block turns
// into an error.
ParticleEvent* ParticleEmitter::create_event(const char* keyword) {
  struct Entry {
    const char* word;
    ParticleEvent* (*make)();
  };
  static const Entry kEntries[] = {
      {"SIZE", []() -> ParticleEvent* { return new SizeEvent; }},
      {"COLOR", []() -> ParticleEvent* { return new ColorEvent; }},
      {"COLORRED", []() -> ParticleEvent* { return new ColorRedEvent; }},
      {"COLORGREEN", []() -> ParticleEvent* { return new ColorGreenEvent; }},
      {"COLORBLUE", []() -> ParticleEvent* { return new ColorBlueEvent; }},
      {"COLORALPHA", []() -> ParticleEvent* { return new ColorAlphaEvent; }},
      {"VELOCITY", []() -> ParticleEvent* { return new VelocityEvent; }},
      {"VELOCITYX", []() -> ParticleEvent* { return new VelocityXEvent; }},
      {"VELOCITYY", []() -> ParticleEvent* { return new VelocityYEvent; }},
      {"VELOCITYZ", []() -> ParticleEvent* { return new VelocityZEvent; }},
      {"EVENTTIMER", []() -> ParticleEvent* { return new EventTimerEvent; }},
  };
  for (const Entry& e : kEntries)
    if (equal_nocase(keyword, e.word)) return e.make();
  return nullptr;
}

// ---- the events' own arguments ----

namespace {
// Starts on the event's keyword and ends on the first token of its value.
void expect_equals(ParticleEmitter& c, const char* message) {
  c.next_token();
  c.expect(ptok::kEquals, message);
  c.next_token();
}
}  // namespace

// The message for a missing equals sign comes from the event itself, through expect_.
void ScalarEvent::parse(ParticleEmitter& c) {
  expect_equals(c, expect_);
  value = c.parse_value();
}

void ColorEvent::parse(ParticleEmitter& c) {
  expect_equals(c, "Expecting = after Color.");
  value = c.parse_color();
}

void VelocityEvent::parse(ParticleEmitter& c) {
  expect_equals(c, "Expecting = after Velocity.");
  // Stores the range itself; no random draw is made here.
  value = c.parse_vector();
}

void EventTimerEvent::parse(ParticleEmitter& c) {
  expect_equals(c, "Expecting = after EventTimer.");
  value = c.parse_value();
}
