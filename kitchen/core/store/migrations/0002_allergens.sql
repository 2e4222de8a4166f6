-- The allergen dictionary the reader of allergy notes uses: the groups, the terms (in
-- their normalised form, with their kind and groups) and the notes that read as
-- UNMAPPED until a person maps them. Galloran fills the groups and terms with its seed
-- the first time it finds the group table empty.
--
-- term kinds: allergen, exclusion, negation, cue, not-food. groups: the group codes,
-- separated by spaces. Times are local "yyyy-mm-dd hh:mm:ss".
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
