/*
 * Serializes the four text blocks through one pair of templates: a u32 lead, then one UTF-16 field
 * whose character count is derived from the block size. Each public overload only names which
 * member is the lead and which is the text. The static asserts tie each derived count to the
 * block's declared constant, so a changed size that no longer matches fails to compile.
 */
#include "station/protocol/TextBlocks.h"

namespace classroom {
namespace {

// Every text block is a u32 followed by one text field.
template <class Block>
void WriteBlock(ByteWriter& w, std::uint32_t lead, WStringView text) {
    w.U32(lead);
    // The field fills the rest of the block exactly: (6004 - 4) / 2 = 3000 characters for chat and
    // notice, and (532 - 4) / 2 = 264 for a path.
    WriteTextField(w, text, (Block::kSize - 4) / 2);
}

template <class Block>
std::uint32_t ReadBlock(ByteReader& r, WString& text) {
    std::uint32_t lead = r.U32();
    text = ReadTextField(r, (Block::kSize - 4) / 2);
    return lead;
}

static_assert((ChatBlock::kSize - 4) / 2 == ChatBlock::kTextChars);
static_assert((NoticeBlock::kSize - 4) / 2 == NoticeBlock::kTextChars);
static_assert((PathBlock::kSize - 4) / 2 == PathBlock::kPathChars);
static_assert((LanguageBlock::kSize - 4) / 2 == LanguageBlock::kNameChars);

}  // namespace

void WriteRecord(ByteWriter& w, const ChatBlock& b) { WriteBlock<ChatBlock>(w, b.address, b.line); }
void ReadRecord(ByteReader& r, ChatBlock& b) { b.address = ReadBlock<ChatBlock>(r, b.line); }
void WriteRecord(ByteWriter& w, const NoticeBlock& b) { WriteBlock<NoticeBlock>(w, b.lead, b.text); }
void ReadRecord(ByteReader& r, NoticeBlock& b) { b.lead = ReadBlock<NoticeBlock>(r, b.text); }
void WriteRecord(ByteWriter& w, const PathBlock& b) { WriteBlock<PathBlock>(w, b.lead, b.path); }
void ReadRecord(ByteReader& r, PathBlock& b) { b.lead = ReadBlock<PathBlock>(r, b.path); }
void WriteRecord(ByteWriter& w, const LanguageBlock& b) { WriteBlock<LanguageBlock>(w, b.lead, b.name); }
void ReadRecord(ByteReader& r, LanguageBlock& b) { b.lead = ReadBlock<LanguageBlock>(r, b.name); }

}  // namespace classroom
