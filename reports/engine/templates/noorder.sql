select i.ward, w.name as ward_name, ia.bedno, i.hn, i.an,
       concat(coalesce(p.pname, ""), coalesce(p.fname, ""), " ", coalesce(p.lname, "")) as ptname,
       ml.name as meal_name, wd.oapp_week_day_name as day_name
from (select "{{P1}}" as p_meal, "{{P2}}" as p_day) prm
join ipt i on i.dchstts is null and i.ward in ({{P3}})
  and not exists (select 1 from ipt_food_menu f where f.an = i.an and f.meal = prm.p_meal and f.date_id = prm.p_day)
left join iptadm ia on ia.an = i.an
left join patient p on p.hn = i.hn
left join ward w on w.ward = i.ward
left join meal ml on ml.meal = prm.p_meal
left join oapp_week_day wd on wd.oapp_week_day_id = prm.p_day
order by i.ward, lpad(ia.bedno, 5, "0"), i.an
