-- Production: the recipes of the menu's dishes (what a portion takes, where it is made),
-- the spare margins, what each sheet showed when it was printed, and what was made and
-- left over.
--
-- A recipe's dish is the menu's dish name (menu_dish.name). Quantities are per portion
-- in the ingredient's unit (g, ml, ชิ้น ...). A margin's scope is "dish" or "area";
-- percent 1: value is a percentage of the portions, 0: a fixed number of portions.
-- Times are local "yyyy-mm-dd hh:mm:ss".
--
-- One file for SQLite and MariaDB: the /*M! ... */ parts are read by MariaDB only.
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

-- The portions of each dish a printed sheet showed (before the spare margin).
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
