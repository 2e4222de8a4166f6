-- The kitchen's menu, dishes and diet textures, the restrictions a dietitian confirmed,
-- and what the tray check found on each printed tray.
--
-- Dishes are named (the name is the key every other table uses). Levels are IDDSI:
-- food 3..7 (7 regular, 4 pureed, 3 liquidised), drink 0..4 (0 thin, 4 extremely thick);
-- NULL: not given. A menu day is a cycle day ("1" .. "14") or a date ("yyyy-mm-dd") whose
-- dishes replace the cycle's for that meal and diet item.
--
-- One file for SQLite and MariaDB: the /*M! ... */ parts are read by MariaDB only.
create table if not exists menu_setting (
    name  varchar(32) not null primary key,
    value text        null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

create table if not exists menu_dish (
    name        varchar(190) not null primary key,
    food_level  integer      null,
    drink_level integer      null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- The allergen groups of a dish, directly (ingredient '') or through an ingredient;
-- may_contain 1: traces only (still a clash for an allergic patient).
create table if not exists menu_dish_allergen (
    dish        varchar(190) not null,
    group_code  varchar(64)  not null,
    ingredient  varchar(190) not null,
    may_contain smallint     not null,
    primary key (dish, group_code, ingredient)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- The diet items a dish suits (none: any).
create table if not exists menu_dish_suits (
    dish      varchar(190) not null,
    diet_item varchar(32)  not null,
    primary key (dish, diet_item)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- The dishes that may take a dish's place, first choice first.
create table if not exists menu_dish_substitute (
    dish       varchar(190) not null,
    position   integer      not null,
    substitute varchar(190) not null,
    primary key (dish, substitute)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

create table if not exists menu_entry (
    menu_day  varchar(10)  not null,
    meal      varchar(32)  not null,
    diet_item varchar(32)  not null,
    position  integer      not null,
    dish      varchar(190) not null,
    primary key (menu_day, meal, diet_item, dish)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- Each diet item's texture, or no tray at all (nothing by mouth, tube feeding).
create table if not exists menu_diet_texture (
    diet_item   varchar(32) not null primary key,
    food_level  integer     null,
    drink_level integer     null,
    no_tray     smallint    not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- What a dietitian decided for a patient: forbidden groups (codes joined by ","), the
-- texture, and the note it was decided on (a note that read as unclear and is exactly
-- that note is then taken as decided).
create table if not exists patient_restriction (
    hn           varchar(32)  not null primary key,
    group_codes  text         not null,
    food_level   integer      null,
    drink_level  integer      null,
    note         text         null,
    confirmed_by varchar(100) not null,
    confirmed_at char(19)     not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- The demo hospital's diet items (an administrator edits them in the window).
insert /*M! ignore */ into menu_diet_texture (diet_item, food_level, drink_level, no_tray) values
    ('1', 7, null, 0), ('2', 6, null, 0), ('3', 3, 0, 0), ('4', 3, 0, 0), ('5', null, null, 1),
    ('6', 7, null, 0), ('7', 6, null, 0), ('8', 3, 0, 0), ('20', 7, null, 0), ('21', 6, null, 0),
    ('22', 7, null, 0), ('23', 7, null, 0), ('28', 7, null, 0), ('29', null, null, 1),
    ('30', 7, null, 0), ('31', 7, null, 0);

-- The tray check's outcome on the paper of each ledger row ("" clear, else the kind and a
-- fingerprint of what it said); NULL on rows printed before the check existed.
alter table kitchen_ledger add column /*M! if not exists */ tray_check varchar(64) null;
