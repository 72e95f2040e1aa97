// Every real archive of the shared test data, and the ZIP files made by
// Info-ZIP's zip here (data/README), walked to its end: the number of
// records handed back and every member that a listing shows, with its
// sizes. The expected values were read from the files' own headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/archive/archive_fixtures.h"
#include "tests/support/temp_dir.h"

namespace zr::archive::test {
namespace {

// Drives an ArchiveReader over archives on disk and compares what it reports with hand-kept
// tables. A row names a file, whether it opens, where its first header lies, how many records the
// walk yields and which members a listing shows. CheckCase takes one row and a host path, opens
// the file, counts the records, keeps those that IsListedMember accepts and compares them with the
// row by position. Two further tests look at the shared folder itself: one that its files have
// rows, one that the files under NOT_ARC are refused. Tests on the shared folder skip themselves
// when it is not configured.
struct Member {
  // Compared with the entry's Name as bytes, so case matters and non-ASCII names are written with
  // hex escapes. Names need not be unique within a row: lha_amiga_122_lh0_dirs_bug.lzh has
  // FILE01.TXT twice, which works because members are matched by position.
  const char* name;
  // Has to be 64 bits wide: one ZIP row expects 4294967301, which is 2^32 + 5 and would shrink to
  // 5 in a 32-bit field.
  std::uint64_t unpacked;
  // The size as the reader reports it, which may be larger than the unpacked size. Examples are
  // 0.BIN with 0 unpacked and 19 packed, and HELLO.TXT with 12 and 35, so do not "correct" a row
  // merely because packed exceeds unpacked.
  std::uint32_t packed;
};

// One row of expectations. The fields are filled by position in the tables, so a new field belongs
// at the end, or every row has to change with it.
struct RealCase {
  const char* file;  // below the test data's archives/ folder, or data/ here
  // When this is false the check stops after the refused open, and the remaining fields of the row
  // are not looked at; such rows carry 0, 0 and an empty list.
  bool opened;
  // Byte offset of the first header, as StartPos gives it after opening. It is 0 for a plain
  // archive and larger when something precedes it. For lh2_222_sfx.exe the program takes 44 full
  // pages of 512 bytes plus 433 bytes: 22528 + 433 = 22961.
  std::int64_t start;
  // For a ZIP this is usually one local record and one central record per entry plus one end
  // record. Three files such as FOO, BAR and BAZ give 3 + 3 + 1 = 7, and directories count too.
  // The row whose end record is not recognised has 1 + 1 = 2 for its single member.
  int records;       // every record handed back, central directory included
  // In the order in which the walk meets them, since the comparison goes by index. It may be empty
  // for an archive that opens: regression_dir.lzh yields one record and no listed member.
  std::vector<Member> members;
};

// The members a listing shows: member records that are not directories.
bool IsListedMember(const ArchiveEntry& e) {
  // Only the kinds that stand for a member of their format are named here. A ZIP entry appears
  // once as a local record and again in the central directory, so accepting both kinds would list
  // it twice.
  switch (e.Record) {
    case EntryRecord::kArcMember:
    case EntryRecord::kZipLocal:
    case EntryRecord::kZooEntry:
    case EntryRecord::kLzhMember:
    case EntryRecord::kDwcMember:
    case EntryRecord::kMdMember:
    case EntryRecord::kLbrMember:
      // A directory is still counted as a record by the caller and is merely kept out of the
      // member list. In libarchive_zip_msdos.zip the 13 records are 6 local, 6 central and 1 end,
      // yet just ABC and FOO are listed.
      return !e.IsDirectory;
    // Central directory and end records, among others, land here. A new member kind added to
    // EntryRecord does too, without a compiler warning because of this default, until it gets a
    // case above; its archives then fail on the number of members.
    default:
      return false;
  }
}

// Paths are relative to the shared archives folder, with forward slashes and the exact case of the
// file on disk. The coverage test compares these strings literally, so a row spelled differently
// counts as absent.
const std::vector<RealCase>& SharedCases() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and the two tests that use the table share one copy.
  static const std::vector<RealCase> cases = {
    {"ARC/80un_ark11.arc", true, 0, 4, {{"ARK.COM", 9088, 7722}, {"ARK11.FOR", 384, 288}, {"ARKDATZS.HEX", 512, 287}, {"ARKZS.COM", 9088, 7838}}},
    {"ARC/80un_cp409doc.ark", true, 0, 8, {{"CPAAAA.ANN", 5085, 3074}, {"CPAAAA.HLP", 8368, 4643}, {"CPKERM.DOC", 101611, 50128}, {"CPKERM.TXT", 9439, 4959}, {"CPKFET.DDT", 1914, 1209}, {"CPKFET.MSG", 1286, 935}, {"CPVZ80.BWR", 902, 668}, {"CPZSPA.DOC", 3886, 2281}}},
    {"ARC/80un_method2.arc", true, 0, 2, {{"MAP104.ARC", 11776, 11776}, {"PICS-QL.DOC", 3584, 1933}}},
    {"ARC/80un_method3.arc", true, 0, 11, {{"BDOSHDR.MYC", 1280, 1232}, {"PBBS50.MYC", 86016, 86016}, {"PBBS50.UYD", 5248, 5143}, {"PBBSDB.HYR", 10752, 10704}, {"PBBSEQU.HYR", 8192, 8163}, {"PBBSUBS.REL", 6144, 6032}, {"PBYE50.MYC", 26240, 26240}, {"PCHT50.MYC", 5120, 5009}, {"PMNT50.MYC", 42368, 42368}, {"PMSG50.MYC", 24960, 24960}, {"UNCR.CPM", 8448, 7360}}},
    {"ARC/80un_method9.arc", true, 0, 23, {{"-03MAR86", 0, 0}, {"B5-TIME.INF", 1536, 978}, {"B5C-2805.INS", 2688, 1642}, {"B5C-5832.INS", 2944, 1708}, {"B5C-BBII.INS", 2688, 1537}, {"B5C-COMP.INS", 3840, 2208}, {"B5C-CPM3.INS", 4480, 2484}, {"B5C-CW.INS", 3072, 1737}, {"B5C-DCH2.INS", 7680, 3995}, {"B5C-H8F2.INS", 1920, 1070}, {"B5C-KCT.INS", 1792, 1033}, {"B5C-KP4.INS", 2560, 1532}, {"B5C-KPRO.INS", 5120, 2781}, {"B5C-LEG2.INS", 4352, 2423}, {"B5C-MORE.INS", 7936, 3858}, {"B5C-MTN2.INS", 4864, 2649}, {"B5C-OKI1.INS", 4992, 2774}, {"B5C-QX11.INS", 3584, 1743}, {"B5C-SS1.INS", 2816, 1607}, {"B5C-XERO.INS", 2432, 1375}, {"B5C-ZCLK.INS", 5120, 2763}, {"TIME2.ASM", 14720, 7510}, {"ZTIM-S3.CPM", 6656, 4766}}},
    {"ARC/80un_test.arc", true, 0, 18, {{"-BYE510.FIX", 2560, 1408}, {"B5-CPM3.ASM", 3968, 2505}, {"B5-CPM3.DOC", 7552, 4128}, {"B5-DRIV3.ASM", 3072, 1919}, {"B5-TIME.INF", 2048, 1265}, {"B5IM-1.DOC", 7296, 3909}, {"B5OX-2.INS", 4608, 2396}, {"BDOS.ASM", 3072, 1657}, {"BYE5-INS.LST", 5120, 3134}, {"BYE5.DOC", 42496, 20412}, {"BYE5.HIS", 29824, 13797}, {"BYE510C.ASM", 77824, 33681}, {"BYE520.ASM", 162304, 75584}, {"LCHEAD.BYE", 896, 628}, {"MERCURY.DOC", 4096, 2360}, {"QX10-BYE.FIX", 2816, 1653}, {"TEST.BAS", 896, 657}, {"Z3&RCPM.FIX", 3456, 2089}}},
    {"ARC/patool_p.arc", true, 0, 2, {{"T.TXT", 2, 2}, {"T2.TXT", 2, 2}}},
    {"ARC/patool_t.arc", true, 0, 2, {{"T.TXT", 2, 2}, {"T2.TXT", 2, 2}}},
    {"ARC/unarc-rs_cpm.arc", true, 0, 2, {{"DDTZ.COM", 9984, 9348}, {"READ.COM", 128, 67}}},
    {"ARC/unarc-rs_crunch.arc", true, 0, 1, {{"LICENSE", 11357, 5309}}},
    {"ARC/unarc-rs_crunch2.arc", true, 0, 1, {{"LICENSE", 11357, 5258}}},
    {"ARC/unarc-rs_squashed.arc", true, 0, 1, {{"LICENSE", 11357, 5279}}},
    {"ARC/unarc-rs_store.arc", true, 0, 1, {{"LICENSE", 11357, 11357}}},
    {"ARC/unarc-rs_wrongcrc16.arc", true, 0, 1, {{"LICENSE", 11357, 11357}}},
    {"LBR/80un_crlzh20.lbr", true, 0, 31, {{"-READ.1ST", 1024, 1024}, {"-SOURCE.NYT", 2688, 2688}, {"COMMONLZ.LYB", 28672, 28672}, {"CRLZH.RYL", 2688, 2688}, {"CRLZH.SYR", 2176, 2176}, {"CRLZH20.CYG", 2432, 2432}, {"CRLZH20.CYM", 5888, 5888}, {"CRLZH20.FOR", 512, 512}, {"CRLZH20.ZY0", 10624, 10624}, {"CRLZH20Z.CYM", 5504, 5504}, {"CRLZHCF.TYT", 1920, 1920}, {"CRLZHCF.ZY0", 4480, 4480}, {"FILE.LYT", 1408, 1408}, {"LZH-OVL.AYM", 2560, 2560}, {"LZHREL.DYC", 6912, 6912}, {"NOTES20.DYC", 13824, 13824}, {"PARSEFCB.REL", 512, 512}, {"PARSEFCB.SYR", 512, 512}, {"PATCH20.DYC", 640, 640}, {"RELEASE.NYT", 2688, 2688}, {"UCRLZH20.COM", 8704, 8704}, {"UCRLZH20.ZY0", 18304, 18304}, {"UNCR1.RYL", 896, 896}, {"UNCR1.SYR", 768, 768}, {"UNLZH.RYL", 2048, 2048}, {"UNLZH.SYR", 1664, 1664}, {"UNLZH20Z.CYM", 6016, 6016}, {"USAGE20.DYC", 5504, 5504}, {"USQREL.RYL", 512, 512}, {"USQREL.SYR", 512, 512}}},
    {"LBR/80un_test.lbr", true, 0, 2, {{"TEST.TXT", 128, 128}}},
    {"LBR/80un_test2.lbr", true, 0, 12, {{"-LT31FIL.LYT", 512, 512}, {"-LT31LBR.DYC", 2048, 2048}, {"-README.1ST", 512, 512}, {"LT31.COM", 6912, 6912}, {"LT31.DYC", 21888, 21888}, {"LT31.FOR", 1152, 1152}, {"LT31.MYC", 24576, 24576}, {"UNC.REL", 1664, 1664}, {"UNC.SYR", 1536, 1536}, {"UNLZH.RYL", 1920, 1920}, {"UNLZH.SYR", 1664, 1664}}},
    {"LBR/RomWBW_BGZRDS19.LBR", true, 0, 3, {{"BGZRDS19.HEX", 384, 384}, {"BGZRDS19.DOC", 384, 384}}},
    {"LBR/RomWBW_HLPFILES.LBR", true, 0, 7, {{"HELP.HZP", 768, 768}, {"IF.HZP", 2304, 2304}, {"IFCOM.HZP", 3712, 3712}, {"MENU.HLP", 384, 384}, {"RCP.HZP", 6784, 6784}, {"SALIAS.HZP", 3072, 3072}}},
    {"LBR/RomWBW_NZCOM.LBR", true, 0, 9, {{"NZBIO.ZRL", 384, 384}, {"NZBIO+.ZRL", 512, 512}, {"NZCOM.NDR", 128, 128}, {"NZCPR.ZRL", 2944, 2944}, {"NZDOS.ZRL", 4224, 4224}, {"NZFCP.ZRL", 1024, 1024}, {"NZIOP.ZRL", 256, 256}, {"NZRCP.ZRL", 3072, 3072}}},
    {"LBR/RomWBW_Z3TCAP.LBR", true, 0, 86, {{"ACTIV.Z3T", 128, 128}, {"ACTV.Z3T", 128, 128}, {"ADAM.Z3T", 128, 128}, {"ADDS20.Z3T", 128, 128}, {"ADDS980.Z3T", 128, 128}, {"ADDSVPT.Z3T", 128, 128}, {"ADM2.Z3T", 128, 128}, {"ADM20.Z3T", 128, 128}, {"ADM31.Z3T", 128, 128}, {"ADM3A.Z3T", 128, 128}, {"ADM42.Z3T", 128, 128}, {"AMBASS.Z3T", 128, 128}, {"APPL3.Z3T", 128, 128}, {"APPLALS.Z3T", 128, 128}, {"APPLMS.Z3T", 128, 128}, {"APPLPCPI.Z3T", 128, 128}, {"BANT550.Z3T", 128, 128}, {"C128.Z3T", 128, 128}, {"CDC456.Z3T", 128, 128}, {"CONC100.Z3T", 128, 128}, {"CONC108.Z3T", 128, 128}, {"CT82.Z3T", 128, 128}, {"CYBER87D.Z3T", 128, 128}, {"CYBER87M.Z3T", 128, 128}, {"DEC52.Z3T", 128, 128}, {"DIAL80.Z3T", 128, 128}, {"DIR800.Z3T", 128, 128}, {"DP1560.Z3T", 128, 128}, {"EPGENEVA.Z3T", 128, 128}, {"EPQX10.Z3T", 128, 128}, {"GEN100A.Z3T", 128, 128}, {"HAZ1420.Z3T", 128, 128}, {"HAZ1500.Z3T", 128, 128}, {"HAZ1510.Z3T", 128, 128}, {"HAZ1520.Z3T", 128, 128}, {"HEATH19.Z3T", 128, 128}, {"HEATH19A.Z3T", 128, 128}, {"HEATHX.Z3T", 128, 128}, {"HP2621.Z3T", 128, 128}, {"IBM3101.Z3T", 128, 128}, {"IBMPCCOL.Z3T", 128, 128}, {"IBMPCMON.Z3T", 128, 128}, {"K10DIM.Z3T", 128, 128}, {"K10REV.Z3T", 128, 128}, {"KAYPROII.Z3T", 128, 128}, {"KP410.Z3T", 128, 128}, {"LIBFR100.Z3T", 128, 128}, {"LIBFR50.Z3T", 128, 128}, {"MDT20.Z3T", 128, 128}, {"MDT60.Z3T", 128, 128}, {"MDT70.Z3T", 128, 128}, {"MICROBEE.Z3T", 128, 128}, {"NSADV.Z3T", 128, 128}, {"NULLTCAP.Z3T", 128, 128}, {"NZDEC23D.Z3T", 128, 128}, {"OS1.Z3T", 128, 128}, {"P2000C.Z3T", 128, 128}, {"PE1100.Z3T", 128, 128}, {"PE1200.Z3T", 128, 128}, {"QUME102.Z3T", 128, 128}, {"SOROC120.Z3T", 128, 128}, {"ST1000.Z3T", 128, 128}, {"SUPERBEE.Z3T", 128, 128}, {"TAB132.Z3T", 128, 128}, {"TEL1601.Z3T", 128, 128}, {"TEL3800.Z3T", 128, 128}, {"TRS8012.Z3T", 128, 128}, {"TTY4424.Z3T", 128, 128}, {"TVI905.Z3T", 128, 128}, {"TVI912.Z3T", 128, 128}, {"TVI914.Z3T", 128, 128}, {"TVI920.Z3T", 128, 128}, {"TVI950.Z3T", 128, 128}, {"TVI955.Z3T", 128, 128}, {"TVI970.Z3T", 128, 128}, {"VC404.Z3T", 128, 128}, {"VC414.Z3T", 128, 128}, {"VECTOR4.Z3T", 128, 128}, {"VIS200.Z3T", 128, 128}, {"WYSE100.Z3T", 128, 128}, {"WYSE50D.Z3T", 128, 128}, {"XER168.Z3T", 128, 128}, {"XER820I.Z3T", 128, 128}, {"XER820II.Z3T", 128, 128}, {"TCAPMENU.TXT", 5376, 5376}}},
    {"LBR/RomWBW_suportww.lbr", true, 0, 31, {{"BPBIO.NYR", 256, 256}, {"BPBIOZ33.NYR", 128, 128}, {"BPCNFG.CYM", 9472, 9472}, {"EASE.CYM", 3840, 3840}, {"EASE.HYP", 512, 512}, {"FCP-4.ZYL", 896, 896}, {"FCP-4T.ZYL", 768, 768}, {"HELPLSH.CYM", 2048, 2048}, {"IF.CYM", 3200, 3200}, {"JETLDR.CYM", 6656, 6656}, {"LDTIMEC.CYM", 1920, 1920}, {"LSH.CYM", 6016, 6016}, {"LSHF.CYM", 6016, 6016}, {"LSHF.VYR", 256, 256}, {"MYTERM.Z3T", 128, 128}, {"NZDEC23D.Z3T", 128, 128}, {"PUTDS.CYM", 7296, 7296}, {"RAMFILES.TXT", 128, 128}, {"RCOPY.CYM", 4736, 4736}, {"RCP-16H.ZYL", 2176, 2176}, {"RELOG.CYM", 256, 256}, {"SAVE.CYM", 1408, 1408}, {"SUPORTWW.TYG", 384, 384}, {"SUPPORT.TYT", 1792, 1792}, {"Z33.ZYX", 512, 512}, {"ZEX.CYM", 7296, 7296}, {"ZPATH.CYM", 1664, 1664}, {"ZSCFG2.CYM", 3200, 3200}, {"ZST.ZYX", 384, 384}, {"ZSTF.ZYX", 512, 512}}},
    {"LZH/explzh_723_h2_subdir.lzh", true, 0, 3, {{"HELLO.TXT", 12, 12}}},
    {"LZH/lengths_lh1-0.lzh", true, 0, 1, {{"0.BIN", 0, 19}}},
    {"LZH/lha213_lh5.lzh", true, 0, 1, {{"GPL-2", 18092, 7004}}},
    {"LZH/lha213_subdir.lzh", true, 0, 1, {{"HELLO.TXT", 12, 35}}},
    {"LZH/lha255e_lh5.lzh", true, 0, 1, {{"GPL-2", 18092, 7004}}},
    {"LZH/lha255e_subdir.lzh", true, 0, 1, {{"HELLO.TXT", 12, 35}}},
    {"LZH/lha_amiga_122_lh0_dirs_bug.lzh", true, 0, 5, {{"00_FILE.TXT", 6, 22}, {"FILE01.TXT", 6, 29}, {"FILE01.TXT", 6, 29}, {"04_FILE.TXT", 6, 22}}},
    {"LZH/lha_os2_208_h3_subdir.lzh", true, 0, 3, {{"HELLO.TXT", 14, 14}}},
    {"LZH/lha_os2_208_lfn.lzh", true, 0, 1, {{"LONG FILENAME.TXT", 14, 14}}},
    {"LZH/lha_unix114i_h0_subdir.lzh", true, 0, 3, {{"HELLO.TXT", 12, 12}}},
    {"LZH/lha_unix114i_h1_lh6.lzh", true, 0, 1, {{"GPL-2", 18092, 6851}}},
    {"LZH/lha_unix114i_h2_subdir.lzh", true, 0, 3, {{"HELLO.TXT", 12, 12}}},
    {"LZH/lharc113_lh0.lzh", true, 0, 1, {{"GPL-2.GZ", 6829, 6829}}},
    {"LZH/lharc113_lh1.lzh", true, 0, 1, {{"GPL-2", 18092, 7518}}},
    {"LZH/lharc113_subdir.lzh", true, 0, 1, {{"HELLO.TXT", 12, 12}}},
    {"LZH/lharc_atari_313a_h1_lz5.lzh", true, 0, 1, {{"GPL2", 18092, 8480}}},
    {"LZH/lhmelt_16536_h0_lh1.lzh", true, 0, 1, {{"GPL-2", 18092, 7199}}},
    {"LZH/libarchive_lha_bugfix_0.lzh", true, 0, 1, {{"F", 776, 637}}},
  // Shift-JIS names; the second holds the byte 5Ch, read as a '\\'.
    {"LZH/libarchive_lha_filename_cp932.lzh", true, 0, 2, {{"E\xBF" "\x8E" "\x9A" ".TXT", 8, 8}, {"O\x5C" ".TXT", 4, 4}}},
    {"LZH/libarchive_lha_header0.lzh", true, 0, 6, {{"FILE1", 60, 34}, {"FILE2", 78, 34}}},
    {"LZH/libarchive_lha_header1.lzh", true, 0, 6, {{"FILE1", 60, 53}, {"FILE2", 78, 53}}},
    {"LZH/libarchive_lha_header2.lzh", true, 0, 6, {{"FILE1", 60, 34}, {"FILE2", 78, 34}}},
    {"LZH/libarchive_lha_header3.lzh", true, 0, 4, {{"FILE1", 60, 36}, {"FILE2", 78, 36}}},
    {"LZH/libarchive_lha_lh0.lzh", true, 0, 6, {{"FILE1", 60, 34}, {"FILE2", 78, 34}}},
    {"LZH/libarchive_lha_lh6.lzh", true, 0, 6, {{"FILE1", 60, 35}, {"FILE2", 78, 35}}},
    {"LZH/libarchive_lha_withjunk.lzh", true, 0, 6, {{"FILE1", 60, 34}, {"FILE2", 78, 34}}},
    {"LZH/maclha_224_l1_full_subdir.lzh", true, 0, 1, {{"HELLO.TXT", 256, 289}}},
    {"LZH/patool_t.lha", true, 0, 2, {{"T.TXT", 2, 26}}},
    {"LZH/patool_t.lzh", true, 0, 2, {{"T.TXT", 3, 27}}},
    {"LZH/regression_dir.lzh", true, 0, 1, {}},
    {"LZH/regression_multiple.lzh", true, 0, 5, {{"FILE1.TXT", 11, 30}, {"FILE2-1.TXT", 15, 34}, {"FILE2-2.TXT", 15, 34}, {"FILE3.TXT", 11, 30}, {"FILE4.TXT", 12, 31}}},
  // Cut short inside its only member: the header at the start is still listed.
    {"LZH/regression_truncated.lzh", true, 0, 1, {{"GPL-2", 18092, 7004}}},
    {"LZS/generated_lzs_lzs.lzs", true, 0, 1, {{"GPL-2", 18092, 12667}}},
    {"LZS/larc333_initial.lzs", true, 0, 1, {{"INITIAL.BIN", 4234, 640}}},
    {"LZS/larc333_lz4.lzs", true, 0, 1, {{"GPL-2.GZ", 6829, 6829}}},
    {"LZS/larc333_lz5.lzs", true, 0, 1, {{"GPL-2", 18092, 8480}}},
    {"LZS/larc333_subdir.lzs", true, 0, 1, {{"HELLO.TXT", 12, 12}}},
    {"LZS/lengths_lz5-0.lzs", true, 0, 1, {{"0.BIN", 0, 0}}},
    {"LZS/lengths_lz5-1.lzs", true, 0, 1, {{"1.BIN", 1, 1}}},
    {"NOT_ARC/RomWBW_HEADER.ARC", false, 0, 0, {}},
    {"NOT_ARC/RomWBW_OVLY.ARC", false, 0, 0, {}},
    {"NOT_ARC/RomWBW_TINYSRC.ARC", false, 0, 0, {}},
    {"PAK/unarc-rs_license.pak", true, 0, 2, {{"LICENSE", 11357, 4246}}},
    {"PAK/unarc-rs_license_crunched.pak", true, 0, 2, {{"LICENSE", 11357, 5255}}},
    {"PAK/unarc-rs_license_crushed.pak", true, 0, 2, {{"LICENSE", 11357, 5261}}},
    {"PAK/unarc-rs_license_squashed.pak", true, 0, 2, {{"LICENSE", 11357, 5279}}},
  // A PE program: its first header is at 36352, 512 bytes after the end of
  // its last section's raw data (35840), beyond the five windows.
    {"SFX/explzh_723_declha_sfx_ansi.exe", true, 36352, 1, {{"GPL-2", 18092, 6996}}},
    {"SFX/larc333_sfx.com", true, 594, 1, {{"GPL-2.GZ", 6829, 6829}}},
  // Its first header is at 22961, the end of its MZ load image (45 pages,
  // 433 bytes in the last), beyond the five windows.
    {"SFX/lh2_222_sfx.exe", true, 22961, 1, {{"GPL-2.GZ", 6829, 6829}}},
    {"SFX/lha213_sfx.exe", true, 1636, 1, {{"GPL-2", 18092, 7004}}},
    {"SFX/lha255e_sfx.exe", true, 1702, 1, {{"GPL-2", 18092, 7004}}},
    {"SFX/lharc113_sfx.com", true, 1263, 1, {{"GPL-2", 18092, 7518}}},
    {"SFX/lhmelt_16536_sfx_winsfx_213.exe", true, 14970, 1, {{"GPL-2", 18092, 6992}}},
    {"SFX/libarchive_zip_junkprefix_sfx.bin", true, 1024, 5, {{"FILE0", 0, 0}, {"BUILD.SH", 23, 23}}},
    {"ZIP/libarchive_compat_zip_1.zip", true, 0, 5, {{"MANIFEST.MF", 113, 101}, {"TMP.CLASS", 118, 104}}},
  // Six stray bytes after the first member: the central directory says
  // where the second begins.
    {"ZIP/libarchive_compat_zip_2.zip", true, 0, 5, {{"FILE1", 0, 0}, {"FILE2", 6, 6}}},
    {"ZIP/libarchive_compat_zip_3.zip", true, 0, 5, {{"SOAPUI-SETTINGS.XML", 1030, 382}}},
    {"ZIP/libarchive_compat_zip_4.zip", true, 511, 7, {{"FOO", 4, 4}, {"BAR", 4, 4}, {"BAZ", 4, 4}}},
    {"ZIP/libarchive_compat_zip_6.zip", true, 0, 5, {{"NEW TEXT DOCUMENT.TXT", 11, 11}}},
    {"ZIP/libarchive_compat_zip_8.zip", true, 0, 3, {{"TEST", 14, 16}}},
    {"ZIP/libarchive_zip_7075_utf8_paths.zip", true, 0, 9, {{"FILE 1.TXT", 9, 11}, {"FILE 2 - \x99.TXT", 9, 11}, {"FILE 3 - \x8E.TXT", 9, 11}, {"FILE 4 - XX.TXT", 9, 11}}},
    {"ZIP/libarchive_zip_comment_stored_1.zip", true, 0, 5, {{"FILE0", 0, 0}, {"BUILD.SH", 23, 23}}},
  // Its end record lacks the "PK" of its signature: the walk ends before it.
    {"ZIP/libarchive_zip_extra_padding.zip", true, 0, 2, {{"A", 2, 2}}},
    {"ZIP/libarchive_zip_length_at_end.zip", true, 0, 3, {{"HELLO.TXT", 6, 8}}},
  // DEF and JKL are directories by their attribute alone.
    {"ZIP/libarchive_zip_msdos.zip", true, 0, 13, {{"ABC", 0, 0}, {"FOO", 0, 0}}},
    {"ZIP/libarchive_zip_nested.zip", true, 0, 5, {{"SMALL.ZIP", 211, 211}, {"FILE.TXT", 53, 53}}},
    {"ZIP/libarchive_zip_padded1.zip", true, 89, 5, {{"FILE0", 6, 6}, {"FILE1", 6, 6}}},
  // A Zip64 size of 4 GiB + 5 is kept as it is stored.
    {"ZIP/libarchive_zip_uncompressed_size_off_by_4gib.zip", true, 0, 3, {{"HELLO.TXT", 4294967301, 5}}},
    {"ZIP/libarchive_zip_with_invalid_traditional_eocd.zip", true, 0, 5, {{"TEST1.TXT", 0, 0}, {"TEST2.TXT", 0, 0}}},
    {"ZIP/libarchive_zip_zip64a.zip", true, 0, 3, {{"-", 6, 8}}},
    {"ZIP/libarchive_zip_zip64b.zip", true, 0, 3, {{"-", 6, 8}}},
    {"ZIP/patool_t.zip", true, 0, 5, {{"T.TXT", 2, 2}}},
    {"ZOO/patool_t.zoo", true, 0, 2, {{"T.TXT", 2, 2}, {"T2.TXT", 2, 2}}},
    {"ZOO/unarc-rs_default.zoo", true, 0, 1, {{"LICENSE", 11357, 5282}}},
    {"ZOO/unarc-rs_high_per.zoo", true, 0, 1, {{"LICENSE", 11357, 4003}}},
    {"ZOO/unarc-rs_store.zoo", true, 0, 1, {{"LICENSE", 11357, 11357}}},
    {"ZOO/unarc-rs_wrongcrc16.zoo", true, 0, 1, {{"LICENSE", 11357, 11357}}},
  };
  return cases;
}

// Paths are relative to the folder given by ZR_ARCHIVE_TEST_DATA. The same content may have other
// packed sizes in another row: README.TXT takes 12 bytes in made_by_zip.zip but 14 in
// streamed_pipe.zip, and ONE.C takes 1 and 3. Regenerating one of these files therefore means
// reading its sizes again rather than copying them from a neighbour.
const std::vector<RealCase>& MadeHereCases() {
  static const std::vector<RealCase> cases = {
    {"forced_zip64.zip", true, 0, 5, {{"README.TXT", 12, 12}, {"NUMBERS.TXT", 8893, 4200}}},
    {"made_by_zip.zip", true, 0, 11, {{"README.TXT", 12, 12}, {"ONE.C", 1, 1}, {"NUMBERS.TXT", 8893, 4200}}},
    {"streamed_pipe.zip", true, 0, 7, {{"README.TXT", 12, 14}, {"NUMBERS.TXT", 8893, 4200}, {"ONE.C", 1, 3}}},
    {"streamed_stdin.zip", true, 0, 3, {{"-", 1892, 887}}},
  };
  return cases;
}

// Returns void because the ASSERT macros inside need it. A failed ASSERT leaves this function
// alone, so the loops in the tests go on to the next row and one bad archive does not hide the
// results of the others.
void CheckCase(const RealCase& c, const std::filesystem::path& host) {
  // Adds the row's file name to each failure reported from here on; without it, a mismatch in a
  // table this long could not be tied to its archive.
  SCOPED_TRACE(c.file);
  ArchiveReader reader;
  // Needed for the rows with a start other than 0, where the first header has to be searched for
  // behind a program or other leading bytes.
  reader.options.ScanSelfExtract = true;
  // The tables hold names ending in .ark, .com, .exe and .bin beside the usual archive extensions,
  // so opening must not hinge on the extension.
  reader.options.AnyExtension = true;
  // Sets a fixed zone instead of relying on the reader's default. No time is compared below, so
  // the expectations do not depend on this value.
  reader.time_zone = TimeZone{0, false};
  const std::string path = host.string();
  // The opener ignores the name it is handed and opens the full host path, while OpenArchive is
  // given just the file name. The lambda holds its own copy of the path: the local string is
  // declared after the reader and so destroyed before it, and a captured reference would dangle in
  // the stored opener.
  reader.SetOpener([path](std::string_view) { return OpenHostSource(path); });
  // Compares against the row instead of asserting true, so the same line covers files that must be
  // refused. It is an ASSERT because walking makes no sense when the outcome of opening is already
  // wrong.
  ASSERT_EQ(reader.OpenArchive(host.filename().string()), c.opened);
  if (!c.opened) return;
  EXPECT_EQ(reader.StartPos(), c.start);
  ArchiveEntry e;
  int records = 0;
  std::vector<ArchiveEntry> members;
  // The limit is tested before the next record is fetched, so a walk that would not end stops at
  // 10000. The largest count in the tables is 86, which means a runaway walk shows up as a wrong
  // record count instead of a hanging test.
  while (records < 10000 && reader.NextArchiveEntry(e)) {
    ++records;
    // The same entry object is refilled on the next turn, so a member to be checked later has to
    // be copied into the vector. Counting comes first and is unconditional, which keeps
    // directories and central records in the total.
    if (IsListedMember(e)) members.push_back(e);
  }
  reader.CloseArchive();
  // An EXPECT, so that a wrong total is reported together with whatever the member comparison
  // finds. The two can fail separately: a missing end record changes the total and leaves the
  // members alone.
  EXPECT_EQ(records, c.records);
  // Must stop the function on a mismatch, because the loop below runs to the length of the actual
  // list and uses the same index into the expected one; with more members than expected it would
  // read past the end.
  ASSERT_EQ(members.size(), c.members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Prints the index, since a wrong name is a poor guide to the place in the list. The size
    // checks print the expected name instead.
    EXPECT_EQ(members[i].Name, c.members[i].name) << i;
    EXPECT_EQ(members[i].UnpackedSize, c.members[i].unpacked) << c.members[i].name;
    EXPECT_EQ(members[i].PackedSize, c.members[i].packed) << c.members[i].name;
  }
}


// An unset data folder makes this a skip and not a failure, so the suite can run on a machine
// without the shared files. GTEST_SKIP returns from the test at once, before a path is built from
// the empty root.
TEST(RealArchives, SharedTestDataWalksToItsEnd) {
  const std::filesystem::path root = SharedArchivesDir();
  if (root.empty()) GTEST_SKIP() << "ZR_TESTDATA not set";
  for (const RealCase& c : SharedCases()) CheckCase(c, root / c.file);
}

// Guards against a file being added to the shared data without anyone noticing that it is
// untested. It goes from files to rows; the walk test goes the other way, from rows to files.
TEST(RealArchives, EveryFileOfTheSharedTestDataIsInTheTable) {
  const std::filesystem::path root = SharedArchivesDir();
  if (root.empty()) GTEST_SKIP() << "ZR_TESTDATA not set";
  std::set<std::string> known;
  for (const RealCase& c : SharedCases()) known.insert(c.file);
  for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    // Relative to the root and with forward slashes on every platform, giving strings such as
    // "ARC/patool_p.arc" in the form the table uses. The native form would not match on Windows.
    std::string rel = std::filesystem::relative(f.path(), root).generic_string();
    // The documentation folder and the top-level readme are not archives and have no rows. The
    // prefix includes the slash, so another folder whose name merely begins with DOC is still
    // checked.
    if (rel.starts_with("DOC/") || rel == "README.md") continue;
    // An EXPECT inside the loop, so a single run names all files that lack a row.
    EXPECT_TRUE(known.count(rel)) << rel << " has no expected values";
  }
}

// Takes whatever lies in NOT_ARC at the time of the run, without consulting the table. Both
// options that widen what the reader will consider are switched on, so a refusal has to come from
// the contents and not from the extension or from leaving out the self-extractor search.
TEST(RealArchives, NotArchivesAreRefused) {
  const std::filesystem::path root = SharedArchivesDir();
  if (root.empty()) GTEST_SKIP() << "ZR_TESTDATA not set";
  int seen = 0;
  for (const auto& f : std::filesystem::directory_iterator(root / "NOT_ARC")) {
    // A new reader for each file, so nothing left from one attempt can influence the next.
    ArchiveReader reader;
    reader.options.ScanSelfExtract = true;
    reader.options.AnyExtension = true;
    const std::string path = f.path().string();
    reader.SetOpener([path](std::string_view) { return OpenHostSource(path); });
    EXPECT_FALSE(reader.OpenArchive(f.path().filename().string())) << path;
    ++seen;
  }
  // With an empty folder the loop would check nothing and the test would still pass; this makes
  // that case a failure.
  EXPECT_GT(seen, 0);
}

// Has no skip, unlike the tests on the shared data: its folder is fixed when the test is compiled,
// and a missing file there counts as a failure.
TEST(RealArchives, ZipFilesMadeHere) {
  for (const RealCase& c : MadeHereCases()) CheckCase(c, std::filesystem::path(ZR_ARCHIVE_TEST_DATA) / c.file);
}

}  // namespace
}  // namespace zr::archive::test
