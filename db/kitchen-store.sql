-- Galloran's kitchen store on the hospital's MariaDB server, schema version 7.
-- Run as the database administrator where the kitchen user may not create tables;
-- then grant the kitchen user the rights of the README ("Several kitchen PCs").
-- Running it again changes nothing.
CREATE DATABASE IF NOT EXISTS `galloran_kitchen` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
USE `galloran_kitchen`;

create table if not exists kitchen_schema (
    version    integer      not null primary key,
    name       varchar(200) not null,
    applied_at char(23)     not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;

-- 0001 ledger
create table if not exists kitchen_ledger (
    meal_date    char(10)     not null,
    meal         varchar(32)  not null,
    an           varchar(32)  not null,
    order_no     integer      not null,
    seq          integer      not null,
    status       varchar(10)  not null,
    kind         varchar(10)  not null,
    cause        varchar(10)  not null,
    fingerprint  char(8)      not null,
    hn           varchar(32)  null,
    ptname       text         null,
    ward         varchar(32)  null,
    ward_name    text         null,
    bed          varchar(32)  null,
    diet         text         null,
    remark       text         null,
    npo          smallint     not null,
    served       smallint     not null,
    run_id       char(36)     not null,
    pc           varchar(100) not null,
    printer      text         not null,
    claimed_at   char(23)     not null,
    confirmed_at char(23)     null,
    primary key (meal_date, meal, an, order_no, seq)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create index if not exists kitchen_ledger_run on kitchen_ledger (run_id);
create index if not exists kitchen_ledger_an on kitchen_ledger (an, meal, meal_date);
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (1, 'ledger', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));

-- 0002 allergens
create table if not exists kitchen_allergen_group (
    code       varchar(40)  not null,
    name_th    text         not null,
    name_en    text         not null,
    primary key (code)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists kitchen_allergy_term (
    term       varchar(190) not null,
    shown      text         not null,
    kind       varchar(12)  not null,
    group_codes varchar(400) not null,
    changed_by varchar(100) not null,
    changed_at char(19)     not null,
    primary key (term)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists kitchen_allergy_unmapped (
    note_key   char(40)     not null,
    note       text         not null,
    first_seen char(19)     not null,
    last_seen  char(19)     not null,
    seen       integer      not null,
    primary key (note_key)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (2, 'allergens', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));

-- 0003 menu
create table if not exists menu_setting (
    name  varchar(32) not null primary key,
    value text        null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists menu_dish (
    name        varchar(190) not null primary key,
    food_level  integer      null,
    drink_level integer      null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists menu_dish_allergen (
    dish        varchar(190) not null,
    group_code  varchar(64)  not null,
    ingredient  varchar(190) not null,
    may_contain smallint     not null,
    primary key (dish, group_code, ingredient)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists menu_dish_suits (
    dish      varchar(190) not null,
    diet_item varchar(32)  not null,
    primary key (dish, diet_item)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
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
create table if not exists menu_diet_texture (
    diet_item   varchar(32) not null primary key,
    food_level  integer     null,
    drink_level integer     null,
    no_tray     smallint    not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists patient_restriction (
    hn           varchar(32)  not null primary key,
    group_codes  text         not null,
    food_level   integer      null,
    drink_level  integer      null,
    note         text         null,
    confirmed_by varchar(100) not null,
    confirmed_at char(19)     not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
insert /*M! ignore */ into menu_diet_texture (diet_item, food_level, drink_level, no_tray) values
    ('1', 7, null, 0), ('2', 6, null, 0), ('3', 3, 0, 0), ('4', 3, 0, 0), ('5', null, null, 1),
    ('6', 7, null, 0), ('7', 6, null, 0), ('8', 3, 0, 0), ('20', 7, null, 0), ('21', 6, null, 0),
    ('22', 7, null, 0), ('23', 7, null, 0), ('28', 7, null, 0), ('29', null, null, 1),
    ('30', 7, null, 0), ('31', 7, null, 0);
alter table kitchen_ledger add column /*M! if not exists */ tray_check varchar(64) null;
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (3, 'menu', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));

-- 0004 web
create table if not exists web_token (
    token_hash  char(64)     not null primary key,
    id          varchar(16)  not null,
    ward        varchar(32)  not null,
    note        varchar(200) not null,
    created_at  char(23)     not null,
    expires_at  char(23)     not null,
    revoked_at  char(23)     null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create unique index if not exists web_token_id on web_token (id);
create table if not exists web_pull_ack (
    meal_date  char(10)     not null,
    meal       varchar(32)  not null,
    an         varchar(32)  not null,
    order_no   integer      not null,
    acked_at   char(23)     not null,
    pc         varchar(100) not null,
    primary key (meal_date, meal, an, order_no)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (4, 'web', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));

-- 0005 production
create table if not exists production_recipe (
    dish         varchar(190) not null primary key,
    area         varchar(100) not null,
    portion_size double precision null,
    portion_unit varchar(32)  not null,
    utensil      varchar(100) not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists production_ingredient (
    dish       varchar(190) not null,
    position   integer      not null,
    ingredient varchar(190) not null,
    quantity   double precision not null,
    unit       varchar(32)  not null,
    primary key (dish, ingredient, unit)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists production_margin (
    scope   varchar(8)   not null,
    name    varchar(190) not null,
    percent smallint     not null,
    value   double precision not null,
    primary key (scope, name)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists production_printed (
    meal_date  char(10)     not null,
    meal       varchar(32)  not null,
    dish       varchar(190) not null,
    portions   integer      not null,
    printed_at char(19)     not null,
    primary key (meal_date, meal, dish)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create table if not exists production_actual (
    meal_date   char(10)     not null,
    meal        varchar(32)  not null,
    dish        varchar(190) not null,
    cycle_day   varchar(10)  not null,
    made        integer      null,
    left_over   integer      null,
    temperature varchar(32)  not null,
    entered_by  varchar(100) not null,
    entered_at  char(19)     not null,
    primary key (meal_date, meal, dish)
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
create index if not exists production_actual_day on production_actual (cycle_day, meal, dish);
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (5, 'production', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));

-- 0006 run_confirmation
create table if not exists kitchen_run_confirmation (
    run_id       char(36) not null primary key,
    printer      text     not null,
    confirmed_at char(23) not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (6, 'run_confirmation', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));

-- 0007 data_version
create table if not exists kitchen_data_version (
    pc      varchar(100) not null primary key,
    version bigint       not null
) /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */;
INSERT IGNORE INTO kitchen_schema (version, name, applied_at) VALUES (7, 'data_version', left(date_format(now(3), '%Y-%m-%d %H:%i:%s.%f'), 23));
