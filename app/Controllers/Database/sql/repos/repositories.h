#pragma once
// Every repository, and the hook that makes SqlCache::init build them.
//
// registerRepositories() installs the builder once (it is also installed when the module is
// loaded into the application); SqlCache::init then fills each repository field with one
// instance sharing the cache's database and one outbox store.

#include "Controllers/Database/sql/repos/brand_repo.h"
#include "Controllers/Database/sql/repos/channel_name_repo.h"
#include "Controllers/Database/sql/repos/effect_preset_repo.h"
#include "Controllers/Database/sql/repos/effect_repo.h"
#include "Controllers/Database/sql/repos/effects_panel_item_repo.h"
#include "Controllers/Database/sql/repos/effects_panel_repo.h"
#include "Controllers/Database/sql/repos/fixture_group_repo.h"
#include "Controllers/Database/sql/repos/fixture_profile_repo.h"
#include "Controllers/Database/sql/repos/fixture_repo.h"
#include "Controllers/Database/sql/repos/hive_id_map_repo.h"
#include "Controllers/Database/sql/repos/metadata_repo.h"
#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/repos/panel_item_preset_repo.h"
#include "Controllers/Database/sql/repos/patch_repo.h"
#include "Controllers/Database/sql/repos/playback_file_repo.h"
#include "Controllers/Database/sql/repos/queue_playback_panel_item_repo.h"
#include "Controllers/Database/sql/repos/queue_playback_panel_repo.h"
#include "Controllers/Database/sql/repos/show_repo.h"
#include "Controllers/Database/sql/repos/timeline_frame_repo.h"
#include "Controllers/Database/sql/repos/timeline_row_repo.h"

namespace kl {

class SqlCache;

void registerRepositories();
// Fills the repository fields of `cache`, whose database exists.
void buildRepositories(SqlCache& cache);

} // namespace kl
