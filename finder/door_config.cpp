// The door's settings from its installation record.
#include "finder/door_config.h"

#include "common/install_record.h"

namespace zr::finder {

// Copies the installation record into a DoorConfig through the record's accessors, replacing the
// defaults in the struct. Values are taken over as they come, with no checks here.
DoorConfig DoorConfigFrom(const InstallRecord& rec) {
  DoorConfig c;
  c.SystemDir = rec.SystemDir();
  c.DatabaseDir = rec.DatabaseDir();
  c.AreaFile = rec.AreaFile();
  c.BbsType = rec.BbsType();
  c.NoAreaChangeTest = rec.NoAreaChangeTest();
  c.FossilBoot = rec.FossilBoot();
  c.OfferInArc = rec.OfferInArc();
  c.OfferNewOnly = rec.OfferNewOnly();
  c.OfferShortComments = rec.OfferShortComments();
  c.ShowAreaStats = rec.ShowAreaStats();
  c.AlienExtensions = rec.AlienExtensions();
  c.MissingText = rec.MissingText();
  c.InArcCommentText = rec.InArcCommentText();
  c.LowSecText = rec.LowSecText();
  c.DateFormat = rec.DateFormat();
  c.MaxSecLevel = rec.MaxSecLevel();
  // Storing through RoleIndex keeps each colour in the slot that DoorConfig::colour() reads.
  for (int i = 0; i < kColourRoleCount; ++i) {
    const auto role = static_cast<ColourRole>(i);
    c.Colours[RoleIndex(role)] = rec.Colour(role);
  }
  c.FilesBbs = FilesBbsSettingsFrom(rec);
  // The raw bytes are copied too, because /CFG writes them out unchanged from the config.
  c.Record.assign(rec.bytes().begin(), rec.bytes().end());
  return c;
}

}  // namespace zr::finder
